#include "launcher/UrlOpener.h"

#include <system_error>

#include "base/SignalFreeThread.h"
#include "launcher/OpenUrl.h"

namespace ovix {

UrlOpener::~UrlOpener() {
    m_stop.set();
    for (auto& opening : m_openings)
        opening.thread.join();
}

void UrlOpener::open(const std::string& url) {
    forgetDone();
    auto& opening = m_openings.emplace_back();
    try {
        opening.thread = signalFreeThread([this, url, &done = opening.done] {
            OpenUrl(url, m_answerWait, &m_stop);
            done = true;
        });
    } catch (const std::system_error&) {
        m_openings.pop_back();
        // No thread to wait on it: an opener that has not failed at once is
        // taken as showing the page.
        OpenUrl(url, std::chrono::milliseconds(0));
    }
}

void UrlOpener::forgetDone() {
    for (auto opening = m_openings.begin(); opening != m_openings.end();) {
        if (!opening->done) {
            ++opening;
            continue;
        }
        opening->thread.join();
        opening = m_openings.erase(opening);
    }
}

}  // namespace ovix
