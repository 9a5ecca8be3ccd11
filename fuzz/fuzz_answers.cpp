// Answer reading of the four catalogue components: the first byte picks the
// component, the rest is the body. Search and shop answers that are read go on
// through the real page builders, whose pages must hold nothing unsafe.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "HtmlScan.h"
#include "browse/SellerPages.h"
#include "search/ResultPages.h"
#include "search/Tab.h"
#include "service/Taobao_Itemcats.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"
#include "service/Taobaoke_Items_Convert.h"

namespace {

std::vector<std::string> SearchPages(const ATbk_Items_Info& rows) {
    static auto tab = std::make_unique<TAB>();
    static auto sellers = std::make_unique<ASHOP_ITEM>();
    CopyRowsToTab(&rows, *tab);
    return {BuildListPage(*tab), BuildPicturePage(*tab),
            BuildSellerList(std::span<const Tbk_Items_Info>(tab->Items), "#404040 ", *sellers)};
}

std::vector<std::string> ShopPages(const ATb_Items_Info& rows) {
    static auto shop = std::make_unique<SHOP_ITEM>();
    shop->Nick = "s";
    CopyShopRows(rows, *shop);
    return {ShopListPageHtml(*shop), ShopPicturePageHtml(*shop)};
}

// What pages built from sound rows may hold.
std::vector<htmlscan::Allowed> Reference(const std::vector<std::string>& soundPages) {
    std::vector<htmlscan::Allowed> a;
    for (const std::string& p : soundPages)
        a.push_back(htmlscan::AllowedFrom(p, {"span", "b", "strong", "em", "i", "font"}));
    return a;
}

void Check(const std::vector<std::string>& pages, const std::vector<htmlscan::Allowed>& allowed) {
    for (size_t k = 0; k < pages.size(); ++k) {
        const std::string bad = htmlscan::Unsafe(pages[k], allowed[k]);
        if (!bad.empty()) {
            std::fprintf(stderr, "unsafe page %zu: %s\n", k, bad.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // One instance of each for the whole run, as in the program: the parser
    // context and its dictionary are kept from one answer to the next.
    static auto search = std::make_unique<TTaobaoke_Items>();
    static auto cats = std::make_unique<TTaobao_Itemcats>();
    static auto shop = std::make_unique<TTaobao_Items>();
    static auto convert = std::make_unique<TTaobaoke_Items_Convert>();
    static const std::vector<htmlscan::Allowed> searchAllowed = [] {
        auto rows = std::make_unique<ATbk_Items_Info>();
        for (int i = 0; i < 3; ++i)
            (*rows)[i].title = "t" + std::to_string(i), (*rows)[i].nick = "n" + std::to_string(i);
        return Reference(SearchPages(*rows));
    }();
    static const std::vector<htmlscan::Allowed> shopAllowed = [] {
        auto rows = std::make_unique<ATb_Items_Info>();
        for (int i = 0; i < 3; ++i)
            (*rows)[i].title = "t" + std::to_string(i), (*rows)[i].num_iid = std::to_string(i);
        return Reference(ShopPages(*rows));
    }();

    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        const ATbk_Items_Info* rows = nullptr;
        if (search->ParseAnswer({}, body, rows)) Check(SearchPages(*rows), searchAllowed);
        break;
    }
    case 1: {
        const ATb_Itemcats_Info* rows = nullptr;
        cats->ParseAnswer({}, body, rows);
        break;
    }
    case 2: {
        const ATb_Items_Info* rows = nullptr;
        if (shop->ParseAnswer({}, body, rows)) Check(ShopPages(*rows), shopAllowed);
        break;
    }
    case 3: {
        const ATbk_Items_Convert_Info* rows = nullptr;
        convert->ParseAnswer({}, body, rows);
        break;
    }
    }
    return 0;
}
