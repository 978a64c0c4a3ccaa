#pragma once

// A stock-image service for the page's tests: the parser's environment and
// the shared fetcher and cache pointed at a fake, hits answered with their
// thumbnails (and, when asked, their large pictures).

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>

#include "content/ContentNetwork.h"
#include "content/PixabayParser.h"
#include "content/UrlResponseCache.h"
#include "contentviews/ContentViewsSupport.h"

namespace halvane::contenttest {

struct PixabayTestService {
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    PixabayParser::Environment environment;

    explicit PixabayTestService(bool withKey = true)
    {
        environment.configuration.pixabayHost = "stock.example";
        environment.configuration.pixabayKey = withKey ? "12345678-0123456789abcdef012345678" : "";
        environment.fetcher = fetcher;
        environment.clock = [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000)); };
        PixabayParser::setDefaultEnvironment(environment);
        ContentNetwork::setFetcher(fetcher);
        ContentNetwork::setCache(std::make_shared<UrlResponseCache>(""));
    }

    // Nothing stays waiting in a hold once the test is over.
    ~PixabayTestService() { fetcher->releaseAll(); }

    std::string editors(int page) const
    {
        return PixabayParser(environment).requestAddressFor("editors_choice=true&page=" + std::to_string(page));
    }
    std::string query(const std::string& term, int page) const
    {
        return PixabayParser(environment).requestAddressFor("q=" + PixabayParser::encodeQueryTerm(term) +
                                                            "&page=" + std::to_string(page));
    }
    static std::string thumb(int n) { return "https://cdn.example/thumb/" + std::to_string(n) + ".png"; }
    static std::string large(int n) { return "https://cdn.example/large/" + std::to_string(n) + ".png"; }
    // Hit n: landscape, portrait or square by n.
    static QSize sizeOf(int n)
    {
        switch (n % 3) {
        case 0: return {640, 427};
        case 1: return {427, 640};
        default: return {640, 640};
        }
    }

    // Answers `url` with hits first .. first + count - 1 and their thumbnails.
    void answerPage(const std::string& url, int first, int count, int thumbWidth = 96)
    {
        nlohmann::json hits = nlohmann::json::array();
        for (int n = first; n < first + count; ++n) {
            const QSize size = sizeOf(n);
            hits.push_back({{"id", 1000 + n},
                            {"previewURL", thumb(n)},
                            {"webformatURL", thumb(n)},
                            {"largeImageURL", large(n)},
                            {"webformatWidth", size.width()},
                            {"webformatHeight", size.height()}});
            fetcher->answer(thumb(n), pictureBytes(thumbWidth, thumbWidth * size.height() / size.width(), n));
        }
        fetcher->answer(url, nlohmann::json{{"total", 500}, {"totalHits", 500}, {"hits", hits}}.dump());
    }
    void answerLarge(int n)
    {
        const QSize size = sizeOf(n);
        fetcher->answer(large(n), pictureBytes(size.width() * 2, size.height() * 2, n));
    }
};

} // namespace halvane::contenttest
