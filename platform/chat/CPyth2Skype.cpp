/*
 * Connects a chat adapter, loaded from a shared library at run time, to a host that polls it from
 * a notice thread. Initialize loads the library, creates the adapter, makes a message window,
 * subscribes the event handlers and attaches; Cleanup undoes these steps, and Reset runs one then
 * the other. Adapter events become CSkype2PythMsg entries queued under the recursive lock, each
 * followed by Notify() once the lock is released, while the host's calls reach the adapter under
 * that same lock. The window runs a ping timer while connected and reaches the bridge only through
 * a shared link that Cleanup cuts first. GetACmd turns the notice thread's queue into command
 * codes for the host.
 */
#include "platform/chat/CPyth2Skype.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/BlockingWait.h"
#include "compat/ipc/MessageWindow.h"
#include "compat/store/RegistryKey.h"
#include "compat/system/ModulePath.h"
#include "compat/system/PrivateMemory.h"
#include "compat/system/ReadableMemory.h"
#include "launcher/protocol/ThreadProtocol.h"

namespace ovix {

namespace {

// Also the length of GetACmd's back-off sleep when the thread cannot have a queue.
constexpr unsigned kPingPeriodMs = 1000;
// Asks the window's thread to start the ping timer, or to stop the timer
// whose id is the word parameter.
constexpr std::uint32_t kStartPingMessage = compat::WM_USER + 1;
constexpr std::uint32_t kStopPingMessage = compat::WM_USER + 2;

// The text of a failure to handle an event for want of memory.
constexpr const char* kOutOfMemory = "Out of memory";

// DisableClientTimeout sets this value under the current user's key.
constexpr const char* kClientKey = "Software\\Skype\\Phone\\UI";
constexpr const char* kTimeoutValue = "APITimeoutDisabled";

// A non-empty environment variable wins; otherwise the library is looked for next to the module
// that holds this code, found from the address of this very function.
std::string libraryPath() {
    if (const char* path = std::getenv(CPyth2Skype::kLibraryVariable); path && *path)
        return path;
    const auto here = compat::modulePath(reinterpret_cast<const void*>(&libraryPath));
    return (here.parent_path() / CPyth2Skype::kLibraryName).string();
}

// A window's timers and its destruction are handled directly only on the thread that owns it; the
// other paths post a message to that thread.
bool ownsWindow(compat::WindowHandle window) {
    return compat::windowThread(window) == compat::currentThreadId();
}

// The most records that one enumeration may bring, members included: far
// beyond any real contact list, it bounds what a wrong count can cost.
constexpr std::size_t kMaxRecords = 1 << 16;

// How many records an array of the adapter holds, taken from `budget`: none
// for a missing array or a negative count. Throws when the count exceeds the
// budget.
template <class Record>
std::size_t recordCount(const Record* items, std::int32_t count, std::size_t& budget) {
    // One budget covers a whole enumeration: the group count is taken first, then each group's
    // members. Starting from 65536, ten groups leave 65526; a group that then claims 70000 members
    // throws, and Guarded reports the enumeration's failure code.
    if (!items || count <= 0)
        return 0;
    const auto records = static_cast<std::size_t>(count);
    if (records > budget)
        throw std::length_error("the adapter's count exceeds what an enumeration may bring");
    budget -= records;
    return records;
}

// Copies `count` records of the adapter; throws when its array is shorter,
// as far as the end of its readable memory tells.
template <class Record>
void copyRecords(Record* into, const Record* items, std::size_t count) {
    // count is at most kMaxRecords, which bounds the byte count; copyReadable stops at the end of
    // readable memory, so a short copy means the array is shorter than its count, and a count of 0
    // never touches `items`, which may be null.
    const std::size_t bytes = count * sizeof(Record);
    if (count != 0 && compat::copyReadable(into, items, bytes) != bytes)
        throw std::length_error("the adapter's count exceeds its array");
}

}  // namespace

// Failures are posted as messages, not thrown, so the object exists even when start-up stopped
// early.
CPyth2Skype::CPyth2Skype(const char* s1, const char* s2, std::uint32_t noticeThread, int chatCode) {
    Initialize(s1, s2, noticeThread, chatCode);
}

CPyth2Skype::~CPyth2Skype() {
    Cleanup();
}

// Keeps the notice thread and chat code, but starts again with empty strings.
void CPyth2Skype::Reset() {
    Cleanup();
    Initialize("", "", m_noticeThread, m_chatCode);
}

// A failing step queues its failure and ends the start-up, leaving the bridge
// as far as it got.
void CPyth2Skype::Initialize(const char* s1, const char* s2, std::uint32_t noticeThread, int chatCode) {
    // `to` addresses the failure messages: s1, or empty when s1 is null.
    const std::string to = s1 ? s1 : "";
    m_noticeThread = noticeThread;
    m_chatCode = chatCode;
    // The state is reset before any step that can fail, so a start-up that stops early leaves
    // known values.
    m_pingTimerId = 0;
    m_info = IMInfo{};
    {
        const auto lock = Lock();
        m_msgSent = m_connected = m_haveContactIds = m_haveContactDetails = 0;
    }

    // RTLD_NOW resolves every symbol here rather than on first use, and RTLD_LOCAL keeps the
    // library's symbols out of the global namespace.
    m_library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        PostMsg(to.c_str(), ERR_NODLL, "Can not find Skype DLL");
        return;
    }
    // A library without the export is no adapter library.
    const auto create = reinterpret_cast<CreateAdapterFunction>(dlsym(m_library, "CreateAdapter"));
    // m_adapter takes ownership; it stays null when the export is missing or the call returns
    // null.
    m_adapter.reset(create ? create() : nullptr);
    if (!m_adapter) {
        PostMsg(to.c_str(), ERR_NOADAPTER, "Can not create Skype adapter");
        return;
    }
    // A window that cannot be made ends start-up without a posted message.
    m_window = MakeWindow();
    if (!m_window)
        return;

    // The adapter's capability bits choose which of the module handle, the window and the two
    // strings it is given.
    const int caps = m_adapter->GetCaps();
    if (caps & ADAPTER_CAPS_MODULE)
        m_adapter->m_module = m_library;
    if (caps & ADAPTER_CAPS_WINDOW)
        m_adapter->m_window = m_window;
    if (caps & ADAPTER_CAPS_STRING1)
        m_adapter->SetString1(s1 ? s1 : "");
    if (caps & ADAPTER_CAPS_STRING2)
        m_adapter->SetString2(s2 ? s2 : "");
    // The handlers are in place before Attach and Start, so events raised from then on find them.
    Subscribe();

    const int attached = m_adapter->Attach(&m_info);
    // A nonzero attach result is posted as the failure code itself; ADAPTER_ATTACH_NOT_INSTALLED
    // gets its own text, and any other nonzero code gets the version text.
    if (attached != 0) {
        PostMsg(to.c_str(), static_cast<std::uint32_t>(attached),
                attached == ADAPTER_ATTACH_NOT_INSTALLED ? "Skype not installed" : "Incorrect Skype version");
        return;
    }
    m_adapter->SetOption(0);
    m_adapter->Start();
    DisableClientTimeout(to);

    // The link is pointed at the bridge only once start-up is complete, so timer ticks before
    // then, or after a failed start, do nothing.
    const std::lock_guard link(m_windowLink->mutex);
    m_windowLink->bridge = this;
}

compat::WindowHandle CPyth2Skype::MakeWindow() {
    // Each window gets a new link, and the window procedure holds its own shared copy, so the link
    // outlives Cleanup's reset while the window can still receive messages, such as a posted
    // WM_CLOSE.
    m_windowLink = std::make_shared<WindowLink>();
    return compat::CreateMessageWindow(
        [link = m_windowLink](compat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) -> std::intptr_t {
            switch (message) {
            case compat::WM_TIMER: {
                // Cleanup clears `bridge` under this same mutex, so it waits for a tick that is
                // already running, and no tick reaches a bridge after that.
                const std::lock_guard lock(link->mutex);
                if (link->bridge)
                    link->bridge->PingTimerProc(wParam);
                return 0;
            }
            // These two messages are posted by StartPingTimer and StopPingTimer from other
            // threads, and run here on the window's own thread.
            case kStartPingMessage:
                compat::SetTimer(window, kPingTimerId, kPingPeriodMs);
                return 0;
            case kStopPingMessage:
                compat::KillTimer(window, static_cast<unsigned>(wParam));
                return 0;
            default:
                return compat::DefWindowProc(window, message, wParam, lParam);
            }
        });
}

// A failure to write the value does not end the start-up: the ping timer
// keeps the connection alive without it.
void CPyth2Skype::DisableClientTimeout(const std::string& to) {
    // When the key does not exist, nothing is written and nothing is posted.
    const auto key = compat::RegistryKey::open(compat::RegistryHive::CurrentUser, kClientKey);
    if (key && !key->setDword(kTimeoutValue, 1))
        PostMsg(to.c_str(), ERR_SKYPETIMEOUT_ENABLED, "Failed to disable skype 1sec timeout");
}

void CPyth2Skype::Subscribe() {
    // The chat variants are subscribed only when m_chatCode has CHATSEND or CHATRECV set; the
    // plain variants always are, and both send events share one handler.
    CAdapter& a = *m_adapter;
    a.OnConnect.AddHandler(this, &CPyth2Skype::OnConnect);
    a.OnDisconnect.AddHandler(this, &CPyth2Skype::OnDisconnect);
    a.OnEnumerateGroups.AddHandler(this, &CPyth2Skype::OnEnumerateGroups);
    a.OnEnumerateUsers.AddHandler(this, &CPyth2Skype::OnEnumerateUsers);
    if (m_chatCode & CHATSEND)
        a.OnSendMsgReliableChat.AddHandler(this, &CPyth2Skype::OnSendMsgReliable);
    a.OnSendMsgReliable.AddHandler(this, &CPyth2Skype::OnSendMsgReliable);
    if (m_chatCode & CHATRECV)
        a.OnReceiveMsgReliableChat.AddHandler(this, &CPyth2Skype::OnReceiveMsgReliable);
    a.OnReceiveMsgReliable.AddHandler(this, &CPyth2Skype::OnReceiveMsgReliable);
    a.OnError.AddHandler(this, &CPyth2Skype::OnError);
    a.OnAddUser.AddHandler(this, &CPyth2Skype::OnContactListChanged);
    a.OnDeleteUser.AddHandler(this, &CPyth2Skype::OnContactListChanged);
    a.OnBlockUser.AddHandler(this, &CPyth2Skype::OnBlockUser);
}

// Once this returns no handler of the bridge runs or will run.
void CPyth2Skype::Unsubscribe() {
    // Uses the same m_chatCode tests as Subscribe, so it removes exactly the handlers that
    // Subscribe added.
    CAdapter& a = *m_adapter;
    a.OnConnect.RemoveHandler(this, &CPyth2Skype::OnConnect);
    a.OnDisconnect.RemoveHandler(this, &CPyth2Skype::OnDisconnect);
    a.OnEnumerateGroups.RemoveHandler(this, &CPyth2Skype::OnEnumerateGroups);
    a.OnEnumerateUsers.RemoveHandler(this, &CPyth2Skype::OnEnumerateUsers);
    if (m_chatCode & CHATSEND)
        a.OnSendMsgReliableChat.RemoveHandler(this, &CPyth2Skype::OnSendMsgReliable);
    a.OnSendMsgReliable.RemoveHandler(this, &CPyth2Skype::OnSendMsgReliable);
    if (m_chatCode & CHATRECV)
        a.OnReceiveMsgReliableChat.RemoveHandler(this, &CPyth2Skype::OnReceiveMsgReliable);
    a.OnReceiveMsgReliable.RemoveHandler(this, &CPyth2Skype::OnReceiveMsgReliable);
    a.OnError.RemoveHandler(this, &CPyth2Skype::OnError);
    a.OnAddUser.RemoveHandler(this, &CPyth2Skype::OnContactListChanged);
    a.OnDeleteUser.RemoveHandler(this, &CPyth2Skype::OnContactListChanged);
    a.OnBlockUser.RemoveHandler(this, &CPyth2Skype::OnBlockUser);
}

// Each step checks its member and resets it, so a second call, as from Reset and then the
// destructor, does nothing. The library is closed last, after the adapter it created has been
// destroyed.
void CPyth2Skype::Cleanup() {
    // From here the window no longer reaches the bridge, and no ping is
    // running.
    if (m_windowLink) {
        const std::lock_guard link(m_windowLink->mutex);
        m_windowLink->bridge = nullptr;
    }
    if (m_adapter) {
        Unsubscribe();
        // exchange(0) takes the timer id only once; the timer is killed here only on the window's
        // own thread, and otherwise the WM_CLOSE posted below ends it.
        if (const std::uintptr_t id = m_pingTimerId.exchange(0); id != 0 && m_window && ownsWindow(m_window))
            compat::KillTimer(m_window, static_cast<unsigned>(id));
        m_adapter->Stop();
        m_adapter.reset();
    }
    if (m_window) {
        // Only its own thread may destroy a window: any other thread asks it
        // to close, which also ends its timers.
        if (ownsWindow(m_window))
            compat::DestroyWindow(m_window);
        else
            compat::PostMessage(m_window, compat::WM_CLOSE, 0, 0);
        m_window = 0;
    }
    m_windowLink.reset();
    {
        // The lists and flags are cleared under the lock that the event handlers and the host's
        // getters take.
        const auto lock = Lock();
        ClearUsers();
        ClearGroups();
        ClearMsgs();
        m_msgSent = m_connected = m_haveContactIds = m_haveContactDetails = 0;
    }
    if (m_library) {
        dlclose(m_library);
        m_library = nullptr;
    }
    m_pingTimerId = 0;
}

// m_lock is taken through lockOutsideHost, and the returned lock adopts it, so it is released when
// the caller's scope ends; being recursive, it can be taken again by the thread that already holds
// it.
std::unique_lock<std::recursive_mutex> CPyth2Skype::Lock() {
    lockOutsideHost(m_lock);
    return std::unique_lock(m_lock, std::adopt_lock);
}

int CPyth2Skype::IsConnected() {
    const auto lock = Lock();
    return m_connected;
}

int CPyth2Skype::HaveContactIds() {
    const auto lock = Lock();
    return m_haveContactIds;
}

int CPyth2Skype::HaveContactDetails() {
    const auto lock = Lock();
    return m_haveContactDetails;
}

int CPyth2Skype::IsMsgSent() {
    const auto lock = Lock();
    return m_msgSent;
}

void CPyth2Skype::ResetMsgSent() {
    const auto lock = Lock();
    m_msgSent = 0;
}

// The thread gets its queue now: without one every notice would be lost.
void CPyth2Skype::SetThreadId() {
    compat::ensureMessageQueue();
    m_noticeThread = compat::currentThreadId();
}

// Returns 0 when there is no adapter, without posting anything. A result of 0 from the operation
// gives 1; any other result is posted as the failure code with `failure`, and 0 is returned. For
// example, Connect returning 5 posts code 5 with "Can not connect!".
int CPyth2Skype::Request(int (CAdapter::*operation)(), const char* failure) {
    if (!m_adapter)
        return 0;
    const auto lock = Lock();
    const int result = (*m_adapter.*operation)();
    if (result == 0)
        return 1;
    PostMsg(LoginLocked().c_str(), static_cast<std::uint32_t>(result), failure);
    return 0;
}

int CPyth2Skype::Connect() {
    return Request(&CAdapter::Connect, "Can not connect!");
}

int CPyth2Skype::Disconnect() {
    return Request(&CAdapter::Disconnect, "Can not disconnect!");
}

int CPyth2Skype::EnumUsers() {
    return Request(&CAdapter::EnumerateUsers, "Can not enumerate users/contacts!");
}

int CPyth2Skype::EnumGroups() {
    return Request(&CAdapter::EnumerateGroups, "Can not enumerate groups!");
}

// Without an adapter the message is dropped; completion shows up later through OnSendMsgReliable
// setting m_msgSent.
void CPyth2Skype::SendChatMsg(const char* to, const char* msg) {
    if (!m_adapter)
        return;
    const auto lock = Lock();
    m_adapter->SendMsgReliableChat(to, msg);
}

void CPyth2Skype::SendAppMsg(const char* to, const char* msg) {
    if (!m_adapter)
        return;
    const auto lock = Lock();
    m_adapter->SendMsgReliable(to, msg);
}

// Both halves are empty without an adapter, and each is nullopt when the adapter returns null for
// it.
std::pair<std::optional<std::string>, std::optional<std::string>> CPyth2Skype::GetLogin() {
    if (!m_adapter)
        return {};
    const auto text = [](const char* given) { return given ? std::optional<std::string>(given) : std::nullopt; };
    return {text(m_adapter->GetLoginName()), text(m_adapter->String2())};
}

// m_info is filled by Attach and reset at every Initialize.
std::array<std::string, 3> CPyth2Skype::GetIMInfo() const {
    return {std::string(fieldText(m_info.first)), std::string(fieldText(m_info.second)),
            std::string(fieldText(m_info.third))};
}

std::string CPyth2Skype::GetSignedInFullName() {
    if (!m_adapter)
        return {};
    const char* name = m_adapter->GetSignedInFullName();
    return name ? name : "";
}

// Gives {0, 0} when the process's memory figures cannot be read.
std::pair<unsigned long, unsigned long> CPyth2Skype::GetMemoryUsage() {
    const auto memory = compat::ownPrivateMemory();
    if (!memory)
        return {0, 0};
    return {memory->nowBytes, memory->peakBytes};
}

// The login is copied under the lock and posted after it has been released.
void CPyth2Skype::PostNoOp() {
    std::string login;
    {
        const auto lock = Lock();
        login = LoginLocked();
    }
    PostMsg(login.c_str(), NOERR, "");
}

// The host's other threads run while this one waits: the message that ends
// the wait may have to come from one of them.
std::uint32_t CPyth2Skype::GetACmd() {
    // Codes: a failed wait sleeps one ping period and gives NOMSG; WM_QUIT or a Quit request gives
    // QUITMSG; window messages are dispatched, which is how ping ticks run when this thread owns
    // the window. A message notice puts lParam in the upper 16 bits, so lParam 3 gives (3 << 16) |
    // IMMSGINQUEUE.
    compat::Message message;
    int got;
    {
        const BlockingWait unlocked;
        got = compat::GetMessage(message);
    }
    if (got < 0) {
        // The thread cannot have a queue: wait a ping period, so that the
        // caller's loop does not spin.
        const BlockingWait unlocked;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPingPeriodMs));
        return NOMSG;
    }
    if (message.message == compat::WM_QUIT)
        return QUITMSG;
    if (message.window != 0) {
        compat::DispatchMessage(message);
        return NOMSG;
    }
    if (message.message != compat::WM_USER)
        return NOMSG;
    if (message.wParam == PLATFORM_TMSG_QUIT)
        return QUITMSG;
    if (message.wParam == PLATFORM_TMSG_IMMSG)
        return (static_cast<std::uint32_t>(message.lParam) << 16) | IMMSGINQUEUE;
    return NOMSG;
}

// Gives kPingTimerId on success and 0 on failure; when it has to post, it gives the id as soon as
// the request is queued, before the timer exists.
std::uintptr_t CPyth2Skype::StartPingTimer() {
    if (!m_window)
        return 0;
    if (ownsWindow(m_window))
        return compat::SetTimer(m_window, kPingTimerId, kPingPeriodMs) != 0 ? kPingTimerId : 0;
    return compat::PostMessage(m_window, kStartPingMessage, 0, 0) ? kPingTimerId : 0;
}

void CPyth2Skype::StopPingTimer(std::uintptr_t id) {
    // An id of 0 means no timer is running.
    if (!m_window || id == 0)
        return;
    if (ownsWindow(m_window))
        compat::KillTimer(m_window, static_cast<unsigned>(id));
    else
        compat::PostMessage(m_window, kStopPingMessage, id, 0);
}

// On the window's thread, with the window link held.
void CPyth2Skype::PingTimerProc(std::uintptr_t id) {
    // The connected flag is read under the lock, which is released before the adapter is pinged.
    bool connected;
    {
        const auto lock = Lock();
        connected = m_connected != 0;
    }
    if (!connected)
        return;
    // m_adapter is set here: the link reaches the bridge only after a full start-up, and Cleanup
    // cuts the link before it resets the adapter.
    m_adapter->Ping();
    m_pingTimerId = id;
}

// --- Event handlers ----------------------------------------------------------

std::string CPyth2Skype::LoginLocked() {
    // Callers hold the lock; gives an empty string when there is no adapter or the adapter returns
    // a null name.
    const char* login = m_adapter ? m_adapter->GetLoginName() : nullptr;
    return login ? login : "";
}

void CPyth2Skype::QueueEvent(std::uint32_t code, const char* text, const char* from) {
    {
        const auto lock = Lock();
        // The message is built and queued under the lock, and Notify runs only after the lock is
        // released.
        QueueLocked(std::make_unique<CSkype2PythMsg>(code, from, LoginLocked().c_str(), text));
    }
    Notify();
}

void CPyth2Skype::QueueFailure(std::uint32_t code, const char* text) noexcept {
    try {
        QueueEvent(code, text);
    } catch (...) {
        // The handler's event and its failure are both lost.
    }
}

// bad_alloc becomes ERR_NOMEM, and any other exception becomes ERR_EVENT with its text; being
// noexcept, no exception goes back into the adapter's event dispatch.
template <class Work>
void CPyth2Skype::Guarded(Work work) noexcept {
    try {
        work();
    } catch (const std::bad_alloc&) {
        QueueFailure(ERR_NOMEM, kOutOfMemory);
    } catch (const std::exception& failure) {
        QueueFailure(ERR_EVENT, failure.what());
    } catch (...) {
        QueueFailure(ERR_EVENT, "unknown C++ exception");
    }
}

// Any failure is reported with the handler's own code and text, as the enumerations do.
template <class Work>
void CPyth2Skype::Guarded(std::uint32_t failureCode, const char* failure, Work work) noexcept {
    try {
        work();
    } catch (...) {
        QueueFailure(failureCode, failure);
    }
}

void CPyth2Skype::OnConnect(CAdapter*) {
    Guarded([&] {
        {
            const auto lock = Lock();
            m_connected = 1;
            // Started under the lock; a failed start stores 0 as the timer id.
            m_pingTimerId = StartPingTimer();
            QueueLocked(std::make_unique<CSkype2PythMsg>(NOERR, "", LoginLocked().c_str(), "connected"));
        }
        Notify();
    });
}

void CPyth2Skype::OnDisconnect(CAdapter*, const void*) {
    Guarded([&] {
        {
            const auto lock = Lock();
            StopPingTimer(m_pingTimerId);
            // A disconnect clears all three state flags and both lists before the notice is
            // queued.
            m_connected = m_haveContactIds = m_haveContactDetails = 0;
            ClearUsers();
            ClearGroups();
            QueueLocked(std::make_unique<CSkype2PythMsg>(NOERR, "", LoginLocked().c_str(), "disconnected"));
        }
        Notify();
    });
}

// A group's member array is the bridge's own copy. A missing array or a
// negative count is taken as no records. The records are copied before the
// lock is taken, and replace the list only once all of them are in.
void CPyth2Skype::OnEnumerateGroups(CAdapter*, const SBaseGroupArray* groups) {
    Guarded(ERR_NOENUMGROUPS, "Can not enumerate groups!", [&] {
        std::size_t budget = kMaxRecords;
        const std::size_t count = groups ? recordCount(groups->items, groups->count, budget) : 0;
        std::vector<_SBaseGroup> copied(count);
        copyRecords(copied.data(), groups ? groups->items : nullptr, count);
        std::vector<std::unique_ptr<_SBaseUser[]>> members(count);
        for (std::size_t i = 0; i < count; ++i) {
            _SBaseGroup& group = copied[i];
            // A group with a null member pointer keeps it. Otherwise its count is rewritten to the
            // records copied: a count of -1 gives an empty array and memberCount 0.
            if (!group.members)
                continue;
            const std::size_t memberCount = recordCount(group.members, group.memberCount, budget);
            members[i] = std::make_unique<_SBaseUser[]>(memberCount);
            copyRecords(members[i].get(), group.members, memberCount);
            group.memberCount = static_cast<std::int32_t>(memberCount);
        }
        {
            const auto lock = Lock();
            ClearGroups();
            for (std::size_t i = 0; i < count; ++i) {
                // Each group's members pointer is replaced by the bridge's own copy, and the group
                // and its array are released to m_groups only after Add returns, so a throwing Add
                // leaves them freed.
                auto group = std::make_unique<_SBaseGroup>(copied[i]);
                group->members = members[i].get();
                m_groups.Add(group.get());
                group.release();
                members[i].release();
            }
            QueueLocked(std::make_unique<CSkype2PythMsg>(NOERR, "", LoginLocked().c_str(), "__groups__"));
            // Groups set m_haveContactIds, while users set m_haveContactDetails.
            m_haveContactIds = 1;
        }
        Notify();
    });
}

void CPyth2Skype::OnEnumerateUsers(CAdapter*, const SBaseUserArray* users) {
    Guarded(ERR_NOENUMUSERS, "Can not enumerate users/contacts!", [&] {
        std::size_t budget = kMaxRecords;
        const std::size_t count = users ? recordCount(users->items, users->count, budget) : 0;
        std::vector<_SBaseUser> copied(count);
        copyRecords(copied.data(), users ? users->items : nullptr, count);
        {
            const auto lock = Lock();
            ClearUsers();
            for (const _SBaseUser& user : copied) {
                auto record = std::make_unique<_SBaseUser>(user);
                m_users.Add(record.get());
                record.release();
            }
            QueueLocked(std::make_unique<CSkype2PythMsg>(NOERR, "", LoginLocked().c_str(), "__contacts__"));
            m_haveContactDetails = 1;
        }
        Notify();
    });
}

// Not guarded: it only sets the flag under the lock, and the int argument is ignored.
void CPyth2Skype::OnSendMsgReliable(CAdapter*, int) {
    const auto lock = Lock();
    m_msgSent = 1;
}

void CPyth2Skype::OnReceiveMsgReliable(CAdapter*, const char* from, const char* text) {
    Guarded([&] { QueueEvent(NOERR, text, from); });
}

void CPyth2Skype::OnError(CAdapter*, int code, const char* text) {
    Guarded([&] { QueueEvent(static_cast<std::uint32_t>(code), text); });
}

// Adding or deleting a contact, and blocking one (the next handler), all queue the same text.
void CPyth2Skype::OnContactListChanged(CAdapter*, const char*) {
    Guarded([&] { QueueEvent(NOERR, "contactlistchanged"); });
}

void CPyth2Skype::OnBlockUser(CAdapter*, const char*, int) {
    Guarded([&] { QueueEvent(NOERR, "contactlistchanged"); });
}

}  // namespace ovix
