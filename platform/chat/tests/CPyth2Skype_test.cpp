#include "platform/chat/CPyth2Skype.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compat/ipc/MessageQueue.h"
#include "compat/ipc/MessageWindow.h"
#include "compat/store/RegistryKey.h"
#include "launcher/protocol/ThreadProtocol.h"
#include "platform/host/CPyth2Win.h"
#include "testing/ScratchFolder.h"
#include "testing/chat/StandInControl.h"

namespace ovix {

namespace {

using namespace std::chrono_literals;
using ovix::testing::eventually;

// The oldest queued message, copied out, and popped.
struct Popped {
    // Copies of the FirstMsg fields, which stay readable after the message is popped and the
    // bridge's lock is released.
    CPyth2Skype::FirstMsg::Kind kind;
    std::uint32_t code;
    std::string from, to, msg;
    // Groups as (id, name, member handles...) and contacts as handle, name, ...
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> contacts;
};

// The views in FirstMsg point into the queued message and the bridge's lists, and are readable
// only inside the callback, so every text is copied out there. Returning true pops the message; an
// empty queue gives kind empty with all fields zero.
Popped pop(CPyth2Skype& bridge) {
    Popped popped{};
    bridge.Get1stMsg([&](const CPyth2Skype::FirstMsg& first) {
        // Rebuilding the whole struct clears any earlier value before the optional lists are
        // appended.
        popped = {first.kind, first.code, std::string(first.from), std::string(first.to), std::string(first.msg), {}, {}};
        if (first.groups)
            for (std::size_t i = 0; i < first.groups->GetCount(); ++i) {
                const _SBaseGroup* group = first.groups->GetAt(i);
                std::vector<std::string> item{std::to_string(group->id), std::string(fieldText(group->name))};
                // A null member array adds no members, whatever the count says.
                if (group->members)
                    for (int m = 0; m < group->memberCount; ++m)
                        item.emplace_back(fieldText(group->members[m].handle));
                popped.groups.push_back(item);
            }
        // Each contact adds two entries, handle then display name; for example, two contacts give
        // four strings.
        if (first.contacts)
            for (std::size_t i = 0; i < first.contacts->GetCount(); ++i) {
                popped.contacts.emplace_back(fieldText(first.contacts->GetAt(i)->handle));
                popped.contacts.emplace_back(fieldText(first.contacts->GetAt(i)->displayName));
            }
        // Always accepts, so every call removes at most one message.
        return true;
    });
    return popped;
}

// The thread messages that reach the calling thread within `limit`; window
// messages are dispatched on the way.
std::vector<compat::Message> threadMessages(std::chrono::milliseconds limit = 50ms) {
    // Polls every 2 ms until the deadline and keeps taking while messages are there, so a limit of
    // 0 ms just drains what is already waiting; this is how tests discard stale notices.
    std::vector<compat::Message> messages;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    compat::Message message;
    for (;;) {
        if (!compat::PeekMessage(message, true)) {
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(2ms);
            continue;
        }
        if (message.window != 0)
            compat::DispatchMessage(message);
        else
            messages.push_back(message);
    }
    return messages;
}

// The bridge's notice: WM_USER with PLATFORM_TMSG_IMMSG and argument 1, as the header describes.
bool isNotice(const compat::Message& message) {
    return message.message == compat::WM_USER && message.wParam == PLATFORM_TMSG_IMMSG && message.lParam == 1;
}

class CPyth2SkypeTest : public ::testing::Test {
protected:
    // The order matters: the thread needs a message queue before any bridge posts to it, and the
    // environment and registry root must be set before a bridge loads the library or writes the
    // client's settings.
    void SetUp() override {
        ASSERT_TRUE(compat::ensureMessageQueue());
        setenv(CPyth2Skype::kLibraryVariable, STANDIN_ADAPTER, 1);
        compat::setRegistryRoot(m_scratch / "registry");
        StandIn_Reset();
        // Drops notices that earlier tests left on this reused thread.
        threadMessages(0ms);
    }
    void TearDown() override {
        unsetenv(CPyth2Skype::kLibraryVariable);
        compat::setRegistryRoot({});
        threadMessages(0ms);
    }

    // The strings "first" and "second" are the ones the tests later find handed to the adapter and
    // used as the "to" of failures queued during construction.
    std::unique_ptr<CPyth2Skype> makeBridge(int chatCode = CPyth2Skype::CHATSEND) {
        return std::make_unique<CPyth2Skype>("first", "second", compat::currentThreadId(), chatCode);
    }
    // Makes an attached bridge and connects it; its queue is left empty.
    std::unique_ptr<CPyth2Skype> connected(int chatCode = CPyth2Skype::CHATSEND) {
        // Connect returns before OnConnect arrives on an adapter thread; Settle waits for it, so
        // the "connected" message is queued by the time it is popped.
        auto bridge = makeBridge(chatCode);
        EXPECT_EQ(bridge->Connect(), 1);
        StandIn_Settle();
        EXPECT_EQ(pop(*bridge).msg, "connected");
        // Discards the notice of the popped "connected" message, so later counts of thread
        // messages start from zero.
        threadMessages(0ms);
        return bridge;
    }

    ovix::testing::ScratchFolder m_scratch;
};

// An absent file gives ERR_NODLL during construction: exactly one queued failure and one matching
// notice, addressed to s1 with an empty sender.
TEST_F(CPyth2SkypeTest, MissingLibraryQueuesOneFailureAndOneNotice) {
    setenv(CPyth2Skype::kLibraryVariable, (m_scratch / "absent.dll").c_str(), 1);
    CPyth2Skype bridge("first", "second", compat::currentThreadId());
    EXPECT_EQ(bridge.IsConstructed(), 0);
    EXPECT_EQ(bridge.GetAdapter(), nullptr);
    const auto notices = threadMessages();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(isNotice(notices[0]));
    EXPECT_EQ(bridge.QueuedMsgs(), 1u);
    EXPECT_EQ(bridge.GetLastErr(), CPyth2Skype::ERR_NODLL);

    // The requests do nothing without adapter.
    EXPECT_EQ(bridge.Connect(), 0);
    EXPECT_EQ(bridge.EnumUsers(), 0);
    bridge.SendChatMsg("a", "b");
    // A default pair, both members without value, when there is no adapter.
    EXPECT_EQ(bridge.GetLogin(), (std::pair<std::optional<std::string>, std::optional<std::string>>{}));
    EXPECT_EQ(bridge.QueuedMsgs(), 1u);

    // The failure is still there after the requests above, which queued nothing of their own.
    const Popped failure = pop(bridge);
    EXPECT_EQ(failure.code, 1u);
    EXPECT_EQ(failure.msg, "Can not find Skype DLL");
    EXPECT_EQ(failure.to, "first");
    EXPECT_EQ(failure.from, "");
    EXPECT_EQ(pop(bridge).kind, CPyth2Skype::FirstMsg::Kind::empty);
}

// StandIn_RefuseCreate makes the library give no adapter. Null strings become empty, so the
// failure's "to" is "".
TEST_F(CPyth2SkypeTest, NoAdapterFromTheLibraryIsAFailureNotACrash) {
    StandIn_RefuseCreate(1);
    CPyth2Skype refused(nullptr, nullptr, compat::currentThreadId());
    EXPECT_EQ(refused.IsConstructed(), 0);
    const Popped failure = pop(refused);
    EXPECT_EQ(failure.code, CPyth2Skype::ERR_NOADAPTER);
    EXPECT_EQ(failure.msg, "Can not create Skype adapter");
    EXPECT_EQ(failure.to, "");

    // A shared library that is no adapter library at all.
    setenv(CPyth2Skype::kLibraryVariable, "libm.so.6", 1);
    // A real shared library that does not provide the adapter's entry point gives the same
    // ERR_NOADAPTER text.
    CPyth2Skype foreign("first", "", compat::currentThreadId());
    EXPECT_EQ(foreign.IsConstructed(), 0);
    EXPECT_EQ(pop(foreign).msg, "Can not create Skype adapter");
}

// A refused attach keeps the library and adapter, so IsConstructed is 1, but queues the attach
// result itself as the code. For example, -9 seen as std::uint32_t is 4294967287.
TEST_F(CPyth2SkypeTest, RefusedAttachTellsWhetherTheClientIsMissingOrTheWrongVersion) {
    StandIn_SetAttachResult(-9);
    {
        CPyth2Skype bridge("first", "", compat::currentThreadId());
        EXPECT_EQ(bridge.IsConstructed(), 1);
        const Popped failure = pop(bridge);
        EXPECT_EQ(failure.code, static_cast<std::uint32_t>(-9));
        EXPECT_EQ(failure.msg, "Skype not installed");
        EXPECT_EQ(failure.to, "first");
    }
    // A positive result of 3 selects the version text instead of the missing-client text.
    StandIn_SetAttachResult(3);
    {
        CPyth2Skype bridge("first", "", compat::currentThreadId());
        EXPECT_EQ(pop(bridge).msg, "Incorrect Skype version");
    }
    // Neither adapter was started; both were stopped and deleted.
    EXPECT_EQ(StandIn_Calls("Start"), 0);
    // Each scope's destructor stopped its adapter even though it was never started.
    EXPECT_EQ(StandIn_Calls("Stop"), 2);
    EXPECT_EQ(StandIn_Alive(), 0);
}

TEST_F(CPyth2SkypeTest, StartHandsOverWhatTheAdapterAsksForAndStartsIt) {
    {
        auto bridge = makeBridge();
        EXPECT_EQ(bridge->IsConstructed(), 1);
        EXPECT_STREQ(StandIn_HandedString(1), "first");
        EXPECT_STREQ(StandIn_HandedString(2), "second");
        EXPECT_NE(StandIn_HandedWindow(), 0u);
        EXPECT_EQ(StandIn_HandedModule(), 1);
        EXPECT_EQ(StandIn_Calls("Start"), 1);
        EXPECT_EQ(StandIn_LastOption(), 0);
        EXPECT_EQ(bridge->QueuedMsgs(), 0u);
    }
    // With this capability the expectations below change: string 1 is not handed at all (null
    // rather than empty), and neither are the window and the module.
    StandIn_SetCaps(ADAPTER_CAPS_STRING2);
    auto bridge = makeBridge();
    EXPECT_EQ(StandIn_HandedString(1), nullptr);
    EXPECT_STREQ(StandIn_HandedString(2), "second");
    EXPECT_EQ(StandIn_HandedWindow(), 0u);
    EXPECT_EQ(StandIn_HandedModule(), 0);
}

// Ten events are always subscribed; the two chat events follow the bits of the chat code. For
// example, code 2 subscribes the received-chat event but not the sent-chat one.
TEST_F(CPyth2SkypeTest, ChatCodeChoosesTheChatEventsAndCleanupUnsubscribesAll) {
    const char* events[] = {"OnConnect", "OnDisconnect", "OnEnumerateGroups", "OnEnumerateUsers",
                            "OnSendMsgReliable", "OnReceiveMsgReliable", "OnError", "OnAddUser",
                            "OnDeleteUser", "OnBlockUser"};
    for (const int chatCode : {0, 1, 2, 3}) {
        SCOPED_TRACE(chatCode);
        auto bridge = makeBridge(chatCode);
        for (const char* event : events)
            EXPECT_EQ(StandIn_Subscriptions(event), 1) << event;
        // Bit 0 is CHATSEND and bit 1 is CHATRECV, so code 3 subscribes both events and code 0
        // neither.
        EXPECT_EQ(StandIn_Subscriptions("OnSendMsgReliableChat"), chatCode & 1);
        EXPECT_EQ(StandIn_Subscriptions("OnReceiveMsgReliableChat"), (chatCode >> 1) & 1);
        CAdapter* adapter = bridge->GetAdapter();
        ASSERT_NE(adapter, nullptr);
        // Reset unloads the adapter and builds a new one with the same chat code, so the live
        // count stays at 1 and the subscriptions are set up again.
        bridge->Reset();
        // The new adapter has the same subscriptions; the old one is gone.
        EXPECT_NE(bridge->GetAdapter(), nullptr);
        EXPECT_EQ(StandIn_Alive(), 1);
        EXPECT_EQ(StandIn_Subscriptions("OnReceiveMsgReliableChat"), (chatCode >> 1) & 1);
    }
    // Each iteration's bridge is destroyed at the end of its scope, leaving no adapter alive.
    EXPECT_EQ(StandIn_Alive(), 0);
}

// Reset reuses the notice thread and chat code, but hands the new adapter empty strings in place
// of "first" and "second".
TEST_F(CPyth2SkypeTest, ResetKeepsTheNoticeThreadAndTheChatCodeAndEmptiesTheStrings) {
    auto bridge = makeBridge(CPyth2Skype::CHATALL);
    bridge->PostNoOp();
    // The queued no-op is cleared by Reset's cleanup.
    bridge->Reset();
    EXPECT_EQ(bridge->GetThreadId(), compat::currentThreadId());
    EXPECT_EQ(bridge->GetChatCode(), CPyth2Skype::CHATALL);
    EXPECT_EQ(bridge->QueuedMsgs(), 0u);
    EXPECT_STREQ(StandIn_HandedString(1), "");
    EXPECT_STREQ(StandIn_HandedString(2), "");
}

TEST_F(CPyth2SkypeTest, ConnectQueuesConnectedAndPingsOnTheWindowThread) {
    auto bridge = makeBridge();
    EXPECT_EQ(bridge->Connect(), 1);
    StandIn_Settle();
    EXPECT_EQ(bridge->IsConnected(), 1);
    const Popped connected = pop(*bridge);
    EXPECT_EQ(connected.msg, "connected");
    EXPECT_EQ(connected.to, "me");
    EXPECT_EQ(connected.code, 0u);
    EXPECT_EQ(bridge->GetPingTmr(), CPyth2Skype::kPingTimerId);

    // The notice, and window messages (the timer's start, its ticks), which
    // give 0.
    std::vector<std::uint32_t> commands;
    // The timer lives on this thread, so pings happen only while this thread pumps through
    // GetACmd; each window message in between gives NOMSG.
    while (StandIn_Calls("Ping") == 0)
        commands.push_back(bridge->GetACmd());
    std::erase(commands, CPyth2Skype::NOMSG);
    // The only non-zero command is the "connected" notice: (1 << 16) | IMMSGINQUEUE, that is 65536
    // + 2 = 65538.
    EXPECT_EQ(commands, std::vector<std::uint32_t>{65538});

    // Disconnected, the timer is stopped: no more pings.
    StandIn_RaiseDisconnect();
    // A disconnect must stop the timer; the following 100 ms lets the stop request reach the
    // window before the ping count is read.
    StandIn_Settle();
    threadMessages(100ms);
    const int pings = StandIn_Calls("Ping");
    // Over a span longer than the timer's second, dispatching what comes.
    threadMessages(1300ms);
    // A 1300 ms pump covers more than one tick of the one-second timer, so any tick that still
    // fired would raise the count.
    EXPECT_EQ(StandIn_Calls("Ping"), pings);
}

// Each request returns 0 and queues the adapter's own result as the code, with a fixed text per
// request, after the earlier no-op.
TEST_F(CPyth2SkypeTest, FailedRequestsQueueTheAdapterCodeWithTheirText) {
    auto bridge = makeBridge();
    StandIn_SetResult("Connect", 4);
    StandIn_SetResult("Disconnect", 5);
    StandIn_SetResult("EnumerateUsers", 7);
    StandIn_SetResult("EnumerateGroups", 6);
    // The no-op sits first with code 0, so the GetLastErr check below shows that it skips messages
    // with a zero code.
    bridge->PostNoOp();
    EXPECT_EQ(bridge->Connect(), 0);
    EXPECT_EQ(bridge->Disconnect(), 0);
    EXPECT_EQ(bridge->EnumUsers(), 0);
    EXPECT_EQ(bridge->EnumGroups(), 0);
    // The oldest failure, with nothing removed.
    EXPECT_EQ(bridge->GetLastErr(), 4u);
    EXPECT_EQ(bridge->GetLastErr(), 4u);
    EXPECT_EQ(bridge->QueuedMsgs(), 5u);
    // One notice per queued message: one for the no-op plus four for the failures.
    EXPECT_EQ(threadMessages().size(), 5u);

    // The no-op message has empty text.
    EXPECT_EQ(pop(*bridge).msg, "");
    const char* texts[] = {"Can not connect!", "Can not disconnect!", "Can not enumerate users/contacts!",
                           "Can not enumerate groups!"};
    const std::uint32_t codes[] = {4, 5, 7, 6};
    for (int i = 0; i < 4; ++i) {
        const Popped failure = pop(*bridge);
        EXPECT_EQ(failure.msg, texts[i]);
        EXPECT_EQ(failure.code, codes[i]);
        EXPECT_EQ(failure.to, "me");
    }
    EXPECT_EQ(bridge->GetLastErr(), 0u);
}

// The "__groups__" and "__contacts__" markers carry no list data of their own; popping one shows
// the bridge's lists as they stand at that moment.
TEST_F(CPyth2SkypeTest, GroupsAndContactsArriveAsCopiesAndShowAsTheyStandWhenPopped) {
    StandIn_AddGroup(7, "friends", 1);
    StandIn_AddMember("ann");
    StandIn_AddMember("bob");
    StandIn_AddGroup(8, "nobody", 0);
    StandIn_AddContact("ann", "Ann A");
    StandIn_AddContact("bob", "Bob B");
    auto bridge = connected();
    // Each event on its own adapter thread: settled in turn to keep their order.
    EXPECT_EQ(bridge->EnumGroups(), 1);
    StandIn_Settle();
    EXPECT_EQ(bridge->EnumUsers(), 1);
    StandIn_Settle();
    EXPECT_EQ(bridge->HaveContactIds(), 1);
    EXPECT_EQ(bridge->HaveContactDetails(), 1);

    const Popped groups = pop(*bridge);
    EXPECT_EQ(groups.kind, CPyth2Skype::FirstMsg::Kind::groups);
    // Group 8 has no members, so its entry is only the id and the name.
    EXPECT_EQ(groups.groups, (std::vector<std::vector<std::string>>{{"7", "friends", "ann", "bob"}, {"8", "nobody"}}));
    const Popped contacts = pop(*bridge);
    EXPECT_EQ(contacts.kind, CPyth2Skype::FirstMsg::Kind::contacts);
    EXPECT_EQ(contacts.contacts, (std::vector<std::string>{"ann", "Ann A", "bob", "Bob B"}));

    // A marker popped after the lists were emptied shows them empty.
    EXPECT_EQ(bridge->EnumGroups(), 1);
    StandIn_Settle();
    // A confirmed send sets IsMsgSent, and the check below shows that the disconnect leaves it set
    // while it clears the connection and contact flags and empties both lists.
    bridge->SendAppMsg("ann", "hi");
    StandIn_Settle();
    StandIn_RaiseDisconnect();
    StandIn_Settle();
    EXPECT_EQ(bridge->IsConnected(), 0);
    EXPECT_EQ(bridge->HaveContactIds(), 0);
    EXPECT_EQ(bridge->HaveContactDetails(), 0);
    EXPECT_EQ(bridge->IsMsgSent(), 1);
    EXPECT_EQ(bridge->Groups(), 0u);
    EXPECT_EQ(bridge->Contacts(), 0u);
    // This marker was queued while group 7 was still listed, but the lists were emptied by the
    // time it was popped.
    const Popped stale = pop(*bridge);
    EXPECT_EQ(stale.kind, CPyth2Skype::FirstMsg::Kind::groups);
    EXPECT_TRUE(stale.groups.empty());
    EXPECT_EQ(pop(*bridge).msg, "disconnected");
}

// A CHATSEND bridge does not subscribe the received-chat event, so only the plain message is
// queued. Its "__groups__" text stays text and is not read as a marker.
TEST_F(CPyth2SkypeTest, ReceivedMessagesAreTextWhateverTheySayAndChatOnesNeedTheirBit) {
    auto bridge = connected(CPyth2Skype::CHATSEND);
    // The first argument selects the chat form of the receive event, as the expectations about
    // subscription show.
    StandIn_RaiseReceive(1, "ann", "not subscribed");
    StandIn_RaiseReceive(0, "ann", "__groups__");
    StandIn_Settle();
    ASSERT_EQ(bridge->QueuedMsgs(), 1u);
    const Popped received = pop(*bridge);
    EXPECT_EQ(received.kind, CPyth2Skype::FirstMsg::Kind::text);
    EXPECT_EQ(received.msg, "__groups__");
    EXPECT_EQ(received.from, "ann");
    EXPECT_EQ(received.to, "me");
    EXPECT_EQ(received.code, 0u);

    // A CHATRECV bridge subscribes the received-chat event, and its message keeps the sender as
    // "from".
    auto chat = makeBridge(CPyth2Skype::CHATRECV);
    StandIn_RaiseReceive(1, "bob", "hello");
    StandIn_Settle();
    const Popped fromChat = pop(*chat);
    EXPECT_EQ(fromChat.msg, "hello");
    EXPECT_EQ(fromChat.from, "bob");
}

TEST_F(CPyth2SkypeTest, SendsReachTheAdapterAndTheirConfirmationSetsTheFlagWithoutANotice) {
    auto bridge = connected(CPyth2Skype::NOCHAT);
    bridge->SendChatMsg("ann", "chat text");
    StandIn_Settle();
    // A NOCHAT bridge does not hear the confirmation of the chat send, so the flag is still clear.
    EXPECT_EQ(bridge->IsMsgSent(), 0);  // chat confirmations not subscribed
    bridge->SendAppMsg("bob", "app text");
    StandIn_Settle();
    EXPECT_EQ(bridge->IsMsgSent(), 1);
    bridge->ResetMsgSent();
    EXPECT_EQ(bridge->IsMsgSent(), 0);
    // Both sends reached the adapter, whatever was subscribed; the chat flag tells which call made
    // each one.
    ASSERT_EQ(StandIn_SentCount(), 2);
    EXPECT_STREQ(StandIn_SentTo(0), "ann");
    EXPECT_STREQ(StandIn_SentText(0), "chat text");
    EXPECT_EQ(StandIn_SentChat(0), 1);
    EXPECT_STREQ(StandIn_SentTo(1), "bob");
    EXPECT_EQ(StandIn_SentChat(1), 0);
    EXPECT_EQ(bridge->QueuedMsgs(), 0u);
    // Confirmations only set the flag: they queue nothing and post no notice.
    EXPECT_TRUE(threadMessages().empty());
}

TEST_F(CPyth2SkypeTest, ErrorsAndContactChangesAreQueuedWithTheLogin) {
    // With no login, queued events carry an empty "to".
    StandIn_SetLogin(nullptr);
    auto bridge = makeBridge();
    StandIn_RaiseError(42, "client said no");
    StandIn_Settle();
    // Three distinct contact-list changes, settled one at a time, each queue the same
    // "contactlistchanged" text.
    for (int change = 0; change < 3; ++change) {
        StandIn_RaiseContactChange(change);
        StandIn_Settle();
    }
    const Popped error = pop(*bridge);
    EXPECT_EQ(error.code, 42u);
    EXPECT_EQ(error.msg, "client said no");
    EXPECT_EQ(error.to, "");
    for (int change = 0; change < 3; ++change)
        EXPECT_EQ(pop(*bridge).msg, "contactlistchanged");
    // Four notices: one for the error and one for each of the three changes.
    EXPECT_EQ(threadMessages().size(), 4u);
}

// The adapter may raise an event on the requesting thread, inside the request
// that holds the bridge's lock.
TEST_F(CPyth2SkypeTest, EventsRaisedInsideARequestDoNotDeadlock) {
    StandIn_SetSynchronous(1);
    StandIn_AddContact("ann", "Ann A");
    auto bridge = makeBridge();
    EXPECT_EQ(bridge->Connect(), 1);
    EXPECT_EQ(bridge->EnumUsers(), 1);
    EXPECT_EQ(pop(*bridge).msg, "connected");
    EXPECT_EQ(pop(*bridge).contacts, (std::vector<std::string>{"ann", "Ann A"}));
}

// Only WM_USER is read: its wParam picks the command, and for a notice the lParam goes into the
// high 16 bits. For example, argument 3 gives (3 << 16) | 2 = 0x30002.
TEST_F(CPyth2SkypeTest, GetACmdTellsQuitNoticeAndEverythingElse) {
    CPyth2Skype bridge("first", "", compat::currentThreadId());
    const auto self = compat::currentThreadId();
    compat::PostThreadMessage(self, compat::WM_USER, PLATFORM_TMSG_IMMSG, 1);
    EXPECT_EQ(bridge.GetACmd(), 65538u);
    compat::PostThreadMessage(self, compat::WM_USER, PLATFORM_TMSG_IMMSG, 3);
    EXPECT_EQ(bridge.GetACmd(), 0x30002u);
    compat::PostThreadMessage(self, compat::WM_USER, PLATFORM_TMSG_QUIT, 0);
    EXPECT_EQ(bridge.GetACmd(), CPyth2Skype::QUITMSG);
    compat::PostThreadMessage(self, compat::WM_USER, PLATFORM_TMSG_PAUSE, 0);
    EXPECT_EQ(bridge.GetACmd(), CPyth2Skype::NOMSG);
    // WM_APP with the quit's wParam is still NOMSG, because only WM_USER is read.
    compat::PostThreadMessage(self, compat::WM_APP, PLATFORM_TMSG_QUIT, 0);
    EXPECT_EQ(bridge.GetACmd(), CPyth2Skype::NOMSG);
    compat::PostQuitMessage(0);
    EXPECT_EQ(bridge.GetACmd(), CPyth2Skype::QUITMSG);
}

// CPyth2Win reads the same notice on this thread as its own command, with the argument 1 in the
// high half, giving 65540. After SetThreadId on another thread, notices go only there.
TEST_F(CPyth2SkypeTest, TheNoticeReachesCPyth2WinAsAnImMessageCommand) {
    CPyth2Win platform;
    auto bridge = makeBridge();
    bridge->PostNoOp();
    EXPECT_EQ(platform.GetACmd(), 65540u);
    // SetThreadId moves the notices to another thread.
    std::uint32_t command = 0;
    // A thread with no message queue yet: SetThreadId gives it one.
    std::thread other([&] {
        // This thread has no message queue until SetThreadId gives it one; without that, the
        // notice posted next would have nowhere to arrive.
        bridge->SetThreadId();
        bridge->PostNoOp();
        command = bridge->GetACmd();
    });
    other.join();
    EXPECT_EQ(command, 65538u);
    // No notice from the other thread's no-op lands here.
    for (const auto& message : threadMessages())
        EXPECT_FALSE(isNotice(message));
}

// When the client's settings key exists, construction writes APITimeoutDisabled = 1 into it and
// queues no failure.
TEST_F(CPyth2SkypeTest, ClientTimeoutIsSwitchedOffWhereTheClientKeepsItsSettings) {
    ASSERT_TRUE(compat::RegistryKey::create(compat::RegistryHive::CurrentUser, "Software\\Skype\\Phone\\UI"));
    auto bridge = makeBridge();
    const auto key = compat::RegistryKey::open(compat::RegistryHive::CurrentUser, "Software\\Skype\\Phone\\UI");
    ASSERT_TRUE(key);
    // The value is read through a fresh handle opened after construction.
    EXPECT_EQ(key->queryDword("APITimeoutDisabled"), 1u);
    EXPECT_EQ(bridge->QueuedMsgs(), 0u);
}

// A settings store that cannot be written is reported, and the bridge still
// finishes starting: its ping timer reaches it.
TEST_F(CPyth2SkypeTest, UnwritableClientSettingsAreReportedAndPingingStillWorks) {
    // Writing a value first makes the hive's lock file exist, and the next lines expect to remove
    // it.
    const auto key = compat::RegistryKey::create(compat::RegistryHive::CurrentUser, "Software\\Skype\\Phone\\UI");
    ASSERT_TRUE(key && key->setDword("Other", 2));
    // A folder in place of the hive's lock file: no writer may change it.
    const auto lock = compat::registryRoot() / "HKEY_CURRENT_USER.lock";
    // With a folder in the lock file's place, no writer can change the hive.
    ASSERT_TRUE(std::filesystem::remove(lock));
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    auto bridge = makeBridge();
    const Popped failure = pop(*bridge);
    EXPECT_EQ(failure.code, CPyth2Skype::ERR_SKYPETIMEOUT_ENABLED);
    EXPECT_EQ(failure.msg, "Failed to disable skype 1sec timeout");
    EXPECT_EQ(failure.to, "first");

    EXPECT_EQ(bridge->Connect(), 1);
    StandIn_Settle();
    EXPECT_TRUE(eventually([] {
        threadMessages(20ms);
        return StandIn_Calls("Ping") > 0;
    }, 5s));
}

// Adapters copy their records byte for byte: a text may fill its field with
// no NUL, and a count may be negative or come without an array.
TEST_F(CPyth2SkypeTest, MalformedRecordsAreReadWithinTheirFields) {
    // The expectations give the bound of each field: 50 characters for the first info text,
    // handles and contact names; 52 for group names; 12 for the version text. Longer input is cut
    // to that bound rather than read past it.
    const std::string longHandle(60, 'h');
    const std::string longName(70, 'n');
    // Only the first 12 characters, "version-text", are expected back from the third value.
    StandIn_SetInfo(std::string(80, 'a').c_str(), "middle", "version-text-too-long");
    StandIn_AddContact(longHandle.c_str(), longName.c_str());
    StandIn_AddGroup(1, longName.c_str(), 1);
    StandIn_AddMember(longHandle.c_str());
    auto bridge = connected();
    const auto info = bridge->GetIMInfo();
    EXPECT_EQ(info[0], std::string(50, 'a'));
    EXPECT_EQ(info[1], "middle");
    EXPECT_EQ(info[2], "version-text");
    bridge->EnumUsers();
    StandIn_Settle();
    bridge->EnumGroups();
    StandIn_Settle();
    EXPECT_EQ(pop(*bridge).contacts, (std::vector<std::string>{std::string(50, 'h'), std::string(50, 'n')}));
    EXPECT_EQ(pop(*bridge).groups,
              (std::vector<std::vector<std::string>>{{"1", std::string(52, 'n'), std::string(50, 'h')}}));

    // A negative group count gives an empty groups marker.
    StandIn_OverrideListCount(-5, 0);
    bridge->EnumGroups();
    StandIn_Settle();
    // The second case gives an empty contacts marker, yet the enumeration still counts as
    // received, so HaveContactDetails stays 1.
    StandIn_OverrideListCount(3, 1);
    bridge->EnumUsers();
    StandIn_Settle();
    EXPECT_TRUE(pop(*bridge).groups.empty());
    EXPECT_TRUE(pop(*bridge).contacts.empty());
    EXPECT_EQ(bridge->HaveContactDetails(), 1);
}

// A count beyond the adapter's array (which the stand-in ends at unreadable
// memory) or near INT_MAX queues the enumeration's failure and leaves the
// lists as they were.
TEST_F(CPyth2SkypeTest, CountsBeyondTheAdaptersArraysAreRefused) {
    // The value given for the count that a case is not testing.
    constexpr int real = -1000;
    StandIn_AddContact("ann", "Ann A");
    StandIn_AddGroup(7, "friends", 1);
    StandIn_AddMember("ann");
    auto bridge = connected();
    bridge->EnumUsers();
    bridge->EnumGroups();
    StandIn_Settle();
    pop(*bridge);
    pop(*bridge);
    struct Case {
        const char* what;
        bool groups;
        int count;
        int memberCount;
    };
    for (const Case& c : {Case{"contacts past their array", false, 40, real},
                          Case{"contacts near INT_MAX", false, INT_MAX, real},
                          Case{"groups past their array", true, 40, real},
                          Case{"groups near INT_MAX", true, INT_MAX - 1, real},
                          Case{"members past their array", true, real, 40},
                          Case{"members near INT_MAX", true, real, INT_MAX}}) {
        // Each case overrides exactly one of the two counts and passes real for the other.
        StandIn_OverrideListCount(c.count, 0);
        StandIn_OverrideMemberCount(c.memberCount);
        EXPECT_EQ(c.groups ? bridge->EnumGroups() : bridge->EnumUsers(), 1) << c.what;
        StandIn_Settle();
        const Popped failure = pop(*bridge);
        EXPECT_EQ(failure.code, c.groups ? CPyth2Skype::ERR_NOENUMGROUPS : CPyth2Skype::ERR_NOENUMUSERS) << c.what;
        EXPECT_EQ(failure.msg, c.groups ? "Can not enumerate groups!" : "Can not enumerate users/contacts!") << c.what;
        EXPECT_EQ(failure.to, "me") << c.what;
        // The refused enumeration queues only its failure and leaves the one contact and one group
        // from the first enumeration.
        EXPECT_EQ(bridge->QueuedMsgs(), 0u) << c.what;
        EXPECT_EQ(bridge->Contacts(), 1u) << c.what;
        EXPECT_EQ(bridge->Groups(), 1u) << c.what;
    }
}

// A handler whose work throws queues the cause: "Out of memory" only for an
// allocation that failed; any other failure keeps its own text.
TEST_F(CPyth2SkypeTest, AFailedHandlerQueuesItsCause) {
    // Raise runs each handler on the test thread, so its single failure message can be popped at
    // once, without Settle.
    auto bridge = connected();
    CAdapter* adapter = bridge->GetAdapter();
    const std::pair<const char*, std::function<void()>> events[] = {
        {"connect", [&] { adapter->OnConnect.Raise(adapter); }},
        {"disconnect", [&] { adapter->OnDisconnect.Raise(adapter, nullptr); }},
        {"receive", [&] { adapter->OnReceiveMsgReliable.Raise(adapter, "ann", "hello"); }},
        {"error", [&] { adapter->OnError.Raise(adapter, 12, "oops"); }},
        {"contact added", [&] { adapter->OnAddUser.Raise(adapter, "ann"); }},
        {"contact blocked", [&] { adapter->OnBlockUser.Raise(adapter, "ann", 1); }},
    };
    const struct {
        int kind;
        std::uint32_t code;
        const char* text;
    } failures[] = {
        {1, CPyth2Skype::ERR_NOMEM, "Out of memory"},
        {2, CPyth2Skype::ERR_EVENT, "the adapter gave up"},
        {3, CPyth2Skype::ERR_EVENT, "unknown C++ exception"},
    };
    for (const auto& [event, raise] : events) {
        for (const auto& f : failures) {
            // The throw is set for the handler's next login lookup, so it hits this event's
            // handler and no other.
            StandIn_ThrowAtNextLogin(f.kind, "the adapter gave up");
            // The failure replaces the event's own message, so exactly one message is queued each
            // time.
            raise();
            const Popped failure = pop(*bridge);
            EXPECT_EQ(failure.code, f.code) << event << ": " << f.text;
            EXPECT_EQ(failure.msg, f.text) << event;
            EXPECT_EQ(failure.to, "me") << event << ": " << f.text;
            EXPECT_EQ(bridge->QueuedMsgs(), 0u) << event << ": " << f.text;
        }
    }
}

// The aggregate sets the id, name, member count and member array in that order; a count of -4 with
// a valid array still gives no members.
TEST_F(CPyth2SkypeTest, NegativeMemberCountGivesAGroupWithNoMembers) {
    auto bridge = makeBridge();
    _SBaseUser member{};
    _SBaseGroup group{3, "odd", -4, &member};
    SBaseGroupArray groups{1, &group};
    bridge->GetAdapter()->OnEnumerateGroups.Raise(bridge->GetAdapter(), &groups);
    EXPECT_EQ(pop(*bridge).groups, (std::vector<std::vector<std::string>>{{"3", "odd"}}));
}

TEST_F(CPyth2SkypeTest, AMessageThatCouldNotBeDeliveredStaysFirst) {
    auto bridge = makeBridge();
    bridge->PostMsg("to", 9, "keep me");
    bridge->PostMsg(nullptr, 0, "second");
    // Returning false leaves the message first, so the pop below shows it again with its code
    // intact.
    bridge->Get1stMsg([](const CPyth2Skype::FirstMsg& first) {
        EXPECT_EQ(first.msg, "keep me");
        return false;
    });
    const Popped kept = pop(*bridge);
    EXPECT_EQ(kept.msg, "keep me");
    EXPECT_EQ(kept.code, 9u);
    const Popped second = pop(*bridge);
    // A null "to" is queued as empty text.
    EXPECT_EQ(second.to, "");
    EXPECT_EQ(second.msg, "second");
}

// 25 messages come back in the order they were posted, and each one posts its own notice.
TEST_F(CPyth2SkypeTest, QueueKeepsAppendOrderAcrossGrowth) {
    auto bridge = makeBridge();
    for (int i = 0; i < 25; ++i)
        bridge->PostMsg("", 0, std::to_string(i).c_str());
    EXPECT_EQ(threadMessages().size(), 25u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(pop(*bridge).msg, std::to_string(i));
    EXPECT_EQ(pop(*bridge).kind, CPyth2Skype::FirstMsg::Kind::empty);
}

// The bridge may be destroyed on another thread than the one that owns its
// window: the window is closed by its own thread and never reaches the
// destroyed bridge.
TEST_F(CPyth2SkypeTest, DestroyedOnAnotherThreadTheWindowOutlivesItSafely) {
    // The bridge's destructor runs on a second thread while the window still belongs to this one.
    auto bridge = connected();
    const auto window = StandIn_HandedWindow();
    EXPECT_EQ(bridge->GetACmd(), CPyth2Skype::NOMSG);  // starts the ping timer
    // The window cannot be destroyed from the second thread. Through the shared link, its
    // procedure finds no bridge once cleanup has run.
    std::thread([&] { bridge.reset(); }).join();
    // The window is still there right after the reset, and closes only when this thread pumps its
    // messages.
    EXPECT_TRUE(compat::IsWindow(window));
    EXPECT_TRUE(eventually([&] {
        threadMessages(0ms);
        return !compat::IsWindow(window);
    }));
    EXPECT_EQ(StandIn_Alive(), 0);
}

}  // namespace

}  // namespace ovix
