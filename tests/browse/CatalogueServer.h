// A small catalogue service on 127.0.0.1 (ephemeral port) for the browsing
// panel tests: category, search, shop and conversion answers built from what a
// test puts in, faults on demand, holds of search and shop answers, and a count
// of the requests per path and of the answers made.
#pragma once

#include "tests/support/LocalServer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct Category {
    std::string cid, name, is_parent;
};

class CatalogueServer {
public:
    CatalogueServer() {
        m_local.Respond([this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    }
    ~CatalogueServer() {
        HoldSearches(false);
        HoldShops(false);
    }

    std::string Base() const { return m_local.Base(); }

    void Reset() {
        std::lock_guard lock(m_mutex);
        m_categories.clear();
        m_failing.clear();
        m_counts.clear();
        m_answered.clear();
        m_targets.clear();
        m_nextSearch.clear();
        m_shopTotal = 0;
        m_shopItems = 0;
        m_clickPrefix = "http://click.example/item/";
        m_searchesHeld = false;
        m_shopsHeld = false;
        m_cv.notify_all();
    }
    // While held, search answers wait (at most ten seconds) until the hold ends.
    void HoldSearches(bool on) {
        std::lock_guard lock(m_mutex);
        m_searchesHeld = on;
        m_cv.notify_all();
    }
    // The same for shop pages.
    void HoldShops(bool on) {
        std::lock_guard lock(m_mutex);
        m_shopsHeld = on;
        m_cv.notify_all();
    }
    // Converted links are this text followed by the item id.
    void SetClickPrefix(std::string prefix) {
        std::lock_guard lock(m_mutex);
        m_clickPrefix = std::move(prefix);
    }
    // The next search answer holds one item of each of these sellers, in this
    // order; every other answer holds the one item of seller "first".
    void AnswerNextSearchWith(std::vector<std::string> nicks) {
        std::lock_guard lock(m_mutex);
        m_nextSearch = std::move(nicks);
    }
    // Children of a parent category id ("0": the top level).
    void SetCategories(const std::string& parent, std::vector<Category> rows) {
        std::lock_guard lock(m_mutex);
        m_categories[parent] = std::move(rows);
    }
    // Every shop page holds `items` items (ids "<page>0<i>") out of `total`.
    void SetShop(int total, int items) {
        std::lock_guard lock(m_mutex);
        m_shopTotal = total;
        m_shopItems = items;
    }
    // A failing path answers 500 (also a category parent, as "cats:<cid>").
    void Fail(const std::string& what, bool on = true) {
        std::lock_guard lock(m_mutex);
        if (on)
            m_failing.insert(what);
        else
            m_failing.erase(what);
    }
    int Count(const std::string& path) {
        std::lock_guard lock(m_mutex);
        return m_counts[path];
    }
    // Requests on the path whose answer was made (a held one once its hold
    // ended); a request the program gave up meanwhile is counted then too.
    int Answered(const std::string& path) {
        std::lock_guard lock(m_mutex);
        return m_answered[path];
    }
    std::vector<std::string> Targets() {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }
    std::vector<std::string> TargetsOf(const std::string& path) {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (const std::string& t : m_targets)
            if (t.compare(0, path.size() + 1, path + "?") == 0) found.push_back(t);
        return found;
    }
    static std::string ItemId(int page, int i) {
        return std::to_string(page) + "0" + std::to_string(100 + i);
    }
    static std::string ClickUrl(const std::string& id) { return "http://click.example/item/" + id; }

private:
    // One item of a search answer, of the seller nick.
    static std::string SearchItem(const std::string& nick, const std::string& title,
                                  const std::string& credit, const std::string& picture) {
        return "<taobaoke_item><nick>" + nick + "</nick><title>" + title +
               "</title><price>1.00</price><pic_url>http://pic.example/" + picture +
               "</pic_url><click_url>http://click.example/" + picture +
               "</click_url><shop_click_url>http://shop.example/" + nick +
               "</shop_click_url><seller_credit_score>" + credit +
               "</seller_credit_score><item_location>杭州</item_location><volume>1</volume></taobaoke_item>";
    }

    void Answer(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(m_mutex);
        m_counts[req.path]++;
        // Counted when this returns, after any hold; the lock is held again then.
        struct Made {
            std::map<std::string, int>& answered;
            const std::string& path;
            ~Made() { ++answered[path]; }
        } made{m_answered, req.path};
        m_targets.push_back(req.target);
        if (m_failing.count(req.path)) {
            res.status = 500;
            return;
        }
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        if (req.path == "/aobao/tb_itemcats.php") {
            const std::string parent = req.get_param_value("parent_cid");
            if (m_failing.count("cats:" + parent)) {
                res.status = 500;
                return;
            }
            xml += "<itemcats_get_response><item_cats>";
            for (const Category& c : m_categories[parent])
                xml += "<item_cat><cid>" + c.cid + "</cid><name>" + c.name + "</name><is_parent>" +
                       c.is_parent + "</is_parent><parent_cid>" + parent + "</parent_cid></item_cat>";
            xml += "</item_cats></itemcats_get_response>";
        } else if (req.path == "/aobao/tb_items.php") {
            m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return !m_shopsHeld; });
            const int page = std::stoi(req.get_param_value("page_no"));
            xml += "<items_get_response><total_results>" + std::to_string(m_shopTotal) +
                   "</total_results><items>";
            for (int i = 0; i < m_shopItems; ++i) {
                const std::string id = ItemId(page, i);
                xml += "<item><title>Item " + id + "</title><price>12.00</price><num_iid>" + id +
                       "</num_iid><pic_url>http://pic.example/" + id + "</pic_url><volume>" +
                       std::to_string(i) +
                       "</volume><location><city>杭州</city><state>浙江</state></location></item>";
            }
            xml += "</items></items_get_response>";
        } else if (req.path == "/aobao/tbk_items_convert.php") {
            // The rows come back in the reverse order of the ids asked for.
            std::vector<std::string> ids;
            std::string list = req.get_param_value("num_iids"), id;
            for (char ch : list) {
                if (ch == ',') {
                    if (!id.empty()) ids.push_back(id);
                    id.clear();
                } else {
                    id += ch;
                }
            }
            xml += "<taobaoke_items_convert_response><total_results>" + std::to_string(ids.size()) +
                   "</total_results><taobaoke_items>";
            for (auto it = ids.rbegin(); it != ids.rend(); ++it)
                xml += "<taobaoke_item><num_iid>" + *it + "</num_iid><click_url>" + m_clickPrefix + *it +
                       "</click_url></taobaoke_item>";
            xml += "</taobaoke_items></taobaoke_items_convert_response>";
        } else if (req.path == "/aobao/tbk_items.php") {
            m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return !m_searchesHeld; });
            // One item of seller "first", unless a test asked for other sellers.
            const std::vector<std::string> nicks = std::exchange(m_nextSearch, {});
            std::string items;
            for (const std::string& nick : nicks)
                items += SearchItem(nick, "t " + nick, "12", nick);
            if (nicks.empty()) items = SearchItem("first", "found", "3", "f");
            xml += "<taobaoke_items_get_response><total_results>" +
                   std::to_string(nicks.empty() ? 1 : nicks.size()) + "</total_results><taobaoke_items>" +
                   items + "</taobaoke_items></taobaoke_items_get_response>";
        } else if (req.path == "/aobao/III/ok.php") {
            res.set_content("[soft]\r\n\r\n\r\n\r\n\r\n\r\n\r\n", "text/plain");
            return;
        } else if (req.path == "/aobao/III/pindao.html" || req.path == "/aobao/III/huodong.html") {
            res.set_content("<html><body><div style=\"height:1500px\">page</div></body></html>", "text/html");
            return;
        } else if (req.path == "/aobao/III/count.html") {
            res.set_content("<html><body></body></html>", "text/html");
            return;
        } else {
            res.status = 404;
            return;
        }
        res.set_content(xml, "text/xml");
    }

    std::mutex m_mutex;
    std::map<std::string, std::vector<Category>> m_categories;
    std::set<std::string> m_failing;
    std::map<std::string, int> m_counts;
    std::map<std::string, int> m_answered;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_nextSearch; // sellers of the next search answer's items
    int m_shopTotal = 0;
    int m_shopItems = 0;
    std::string m_clickPrefix = "http://click.example/item/";
    std::condition_variable m_cv;
    bool m_searchesHeld = false;
    bool m_shopsHeld = false;
    LocalServer m_local; // last: stopped first, before what its handler uses
};
