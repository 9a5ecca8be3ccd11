// A small affiliate search service on 127.0.0.1 (ephemeral port) for the search
// workspace tests: answers built from what a test puts in, a failure switch, an
// optional hold of every search or category answer, the search requests
// received, and a shop for every seller.
#pragma once

#include "tests/support/LocalServer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SearchServer {
public:
    SearchServer() {
        m_local.Respond([this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    }
    ~SearchServer() {
        Release();
        ReleaseCategories();
    }

    std::string Base() const { return m_local.Base(); }

    // Every search answer reports `total` results and holds `items` items.
    void SetResults(int total, int items, std::string total_text = {}) {
        std::lock_guard lock(m_mutex);
        m_total = total_text.empty() ? std::to_string(total) : total_text;
        m_items = items;
    }
    // Title of item 0 (as text; the XML escaping is done here).
    void SetFirstTitle(std::string title) {
        std::lock_guard lock(m_mutex);
        m_firstTitle = std::move(title);
    }
    // The items of a search answer come from this many sellers in turn.
    void SetSellers(int sellers) {
        std::lock_guard lock(m_mutex);
        m_sellers = sellers;
    }
    // Every shop answer holds this many items.
    void SetShopItems(int items) {
        std::lock_guard lock(m_mutex);
        m_shopItems = items;
    }
    void Fail(bool on) {
        std::lock_guard lock(m_mutex);
        m_fail = on;
    }
    // While held, search answers wait until Release.
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_cv.notify_all();
    }
    // While categories are held, category answers wait until ReleaseCategories,
    // at most ten seconds.
    void HoldCategories() {
        std::lock_guard lock(m_mutex);
        m_categoriesHeld = true;
    }
    void ReleaseCategories() {
        std::lock_guard lock(m_mutex);
        m_categoriesHeld = false;
        m_cv.notify_all();
    }
    // Category answers sent so far.
    int CategoryAnswers() {
        std::lock_guard lock(m_mutex);
        return m_categoryAnswers;
    }
    // Query parameters of every search request so far, in order.
    std::vector<std::multimap<std::string, std::string>> Searches() {
        std::lock_guard lock(m_mutex);
        return m_searches;
    }
    size_t SearchCount() {
        std::lock_guard lock(m_mutex);
        return m_searches.size();
    }

private:
    static std::string XmlText(const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '<')
                out += "&lt;";
            else if (c == '&')
                out += "&amp;";
            else if (c == '>')
                out += "&gt;";
            else
                out += c;
        }
        return out;
    }

    void Answer(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(m_mutex);
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        if (req.path == "/aobao/tbk_items.php") {
            std::multimap<std::string, std::string> params(req.params.begin(), req.params.end());
            m_searches.push_back(params);
            m_cv.wait(lock, [this] { return !m_held; });
            if (m_fail) {
                res.status = 500;
                return;
            }
            const std::string page = req.get_param_value("page_no");
            xml += "<tbk_items_get_response><total_results>" + m_total + "</total_results><taobaoke_items>";
            for (int i = 0; i < m_items; ++i) {
                const std::string id = page + "-" + std::to_string(i);
                const std::string title = (i == 0 && !m_firstTitle.empty()) ? m_firstTitle : "Item " + id;
                const std::string seller = std::to_string(i % m_sellers);
                xml += "<taobaoke_item><nick>seller" + seller + "</nick><title>" + XmlText(title) +
                       "</title><price>1" + std::to_string(i) + ".00</price><pic_url>http://pic.example/" +
                       id + "</pic_url><click_url>http://click.example/" + id +
                       "</click_url><shop_click_url>http://shop.example/" + seller +
                       "</shop_click_url><seller_credit_score>" + std::to_string(i % 20 + 1) +
                       "</seller_credit_score><item_location>杭州</item_location><volume>" +
                       std::to_string(i) + "</volume></taobaoke_item>";
            }
            xml += "</taobaoke_items></tbk_items_get_response>";
        } else if (req.path == "/aobao/tb_itemcats.php") {
            m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return !m_categoriesHeld; });
            ++m_categoryAnswers;
            xml += "<itemcats_get_response><item_cats>";
            if (req.get_param_value("parent_cid") == "0")
                xml += "<item_cat><cid>16</cid><name>女装/女士精品</name><is_parent>false</is_parent>"
                       "<parent_cid>0</parent_cid></item_cat>";
            xml += "</item_cats></itemcats_get_response>";
        } else if (req.path == "/aobao/tb_items.php") {
            xml += "<items_get_response><total_results>" + std::to_string(m_shopItems) +
                   "</total_results><items>";
            for (int i = 0; i < m_shopItems; ++i)
                xml += "<item><title>Shop item</title><price>12.00</price><num_iid>" + std::to_string(i + 1) +
                       "</num_iid><pic_url>http://pic.example/shop" + std::to_string(i) +
                       "</pic_url><volume>0</volume><location><city>杭州</city><state>浙江</state></location>"
                       "</item>";
            xml += "</items></items_get_response>";
        } else {
            res.status = 404;
            return;
        }
        res.set_content(xml, "text/xml");
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_total = "100";
    int m_items = 40;
    std::string m_firstTitle;
    int m_sellers = 3;
    int m_shopItems = 1;
    bool m_fail = false;
    bool m_held = false;
    bool m_categoriesHeld = false;
    int m_categoryAnswers = 0;
    std::vector<std::multimap<std::string, std::string>> m_searches;
    LocalServer m_local; // last: stopped first, before what its handler uses
};
