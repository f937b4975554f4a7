#pragma once
// Opens pages in the default browser without making the caller wait: each
// page on a thread of its own, which waits for the opener's answer and shows
// a failure in OpenUrl's message box. A browser's first instance keeps its
// opener in the foreground for as long as it runs. Made, used and destroyed
// on one thread.

#include <atomic>
#include <chrono>
#include <list>
#include <string>
#include <thread>

#include "compat/system/Waitable.h"

namespace ovix {

class UrlOpener {
public:
    // Each opener's answer is awaited for at most `answerWait`.
    explicit UrlOpener(std::chrono::milliseconds answerWait) : m_answerWait(answerWait) {}
    // Stops waiting for the openers that still run, each taken as showing its
    // page, and waits for the threads.
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    void open(const std::string& url);

private:
    struct Opening {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    // Collects the threads that have done their page.
    void forgetDone();

    std::chrono::milliseconds m_answerWait;
    compat::WaitableEvent m_stop;
    std::list<Opening> m_openings;
};

}  // namespace ovix
