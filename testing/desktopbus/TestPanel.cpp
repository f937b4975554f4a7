/*
 * Drives a private sd-bus client connection from the calling thread. Each property read or method
 * call is a synchronous round trip bounded by SessionBus::kCallLimit. A match callback counts the
 * signals from the item's path when waitForItemSignal processes the queue. property() fetches
 * typed values that text, menuPath, toolTipTitle and iconPixmap unpack, and menu() resolves the
 * menu path before walking a GetLayout reply. The variadic callers all funnel into call(), which
 * turns a failure into the error's name.
 */
#include "testing/desktopbus/TestPanel.h"

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <string_view>

namespace ovix::testing {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// The limit applies to one whole waitForItemSignal call, not to each message.
constexpr std::chrono::seconds kSignalLimit{10};

// Frees whatever an sd-bus call wrote into the error, on every return path.
struct BusErrorFree {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusErrorFree() { sd_bus_error_free(&error); }
};

}  // namespace

TestPanel::TestPanel(const std::string& address) {
    // A failed sd_bus_new leaves m_bus null, so connected() reports false.
    if (sd_bus_new(&m_bus) < 0)
        return;
    // set_bus_client makes the connection do the bus handshake. kCallLimit is converted to
    // microseconds, the unit sd-bus takes.
    if (sd_bus_set_address(m_bus, address.c_str()) < 0 || sd_bus_set_bus_client(m_bus, 1) < 0 ||
        sd_bus_set_method_call_timeout(
            m_bus, std::chrono::microseconds(compat::SessionBus::kCallLimit).count()) < 0 ||
        sd_bus_start(m_bus) < 0) {
        // close_unref returns null, which makes connected() false.
        m_bus = sd_bus_close_unref(m_bus);
        return;
    }
    sd_bus_slot* slot = nullptr;
    // Matches every member of the item interface at kItemPath, from any sender. If the match
    // cannot be added, the panel still works but counts no signals.
    if (sd_bus_match_signal(m_bus, &slot, nullptr, kItemPath, kItemInterface, nullptr, onItemSignal, this) >= 0)
        m_signalMatch.reset(slot);
}

TestPanel::~TestPanel() {
    // The match slot is released before the bus it belongs to is closed.
    m_signalMatch.reset();
    sd_bus_close_unref(m_bus);
}

compat::BusMessage TestPanel::property(const std::string& service, const char* name, const char* type) {
    BusErrorFree error;
    sd_bus_message* reply = nullptr;
    // Returns nullptr when the Get fails, so every caller checks the reply before reading it.
    if (sd_bus_get_property(m_bus, service.c_str(), kItemPath, kItemInterface, name, &error.error, &reply, type) < 0)
        return nullptr;
    return compat::BusMessage(reply);
}

std::string TestPanel::text(const std::string& service, const char* name) {
    const auto reply = property(service, name, "s");
    const char* value = nullptr;
    // value points into the reply, so it is copied into the returned string before reply is
    // destroyed.
    return reply && sd_bus_message_read(reply.get(), "s", &value) > 0 ? value : "";
}

std::string TestPanel::menuPath(const std::string& service) {
    const auto reply = property(service, "Menu", "o");
    const char* value = nullptr;
    return reply && sd_bus_message_read(reply.get(), "o", &value) > 0 ? value : "";
}

std::string TestPanel::toolTipTitle(const std::string& service) {
    // ToolTip is a struct of icon name, pixmaps, title and description; only the title is kept.
    const auto reply = property(service, "ToolTip", "(sa(iiay)ss)");
    const char* icon = nullptr;
    const char* title = nullptr;
    const char* description = nullptr;
    // The pixmap array is skipped whole, and any failed step gives an empty title.
    if (!reply || sd_bus_message_enter_container(reply.get(), 'r', "sa(iiay)ss") <= 0 ||
        sd_bus_message_read(reply.get(), "s", &icon) <= 0 || sd_bus_message_skip(reply.get(), "a(iiay)") < 0 ||
        sd_bus_message_read(reply.get(), "ss", &title, &description) <= 0)
        return "";
    return title;
}

std::vector<Pixmap> TestPanel::iconPixmap(const std::string& service) {
    std::vector<Pixmap> pixmaps;
    const auto reply = property(service, "IconPixmap", "a(iiay)");
    // A failed Get or an array that cannot be entered gives no pixmaps.
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "(iiay)") <= 0)
        return pixmaps;
    // Each (width, height, bytes) struct is entered, read and exited in turn. A field that fails
    // to read ends the loop, and the pixmaps read so far are kept.
    while (sd_bus_message_enter_container(reply.get(), 'r', "iiay") > 0) {
        Pixmap pixmap;
        const void* bytes = nullptr;
        std::size_t size = 0;
        if (sd_bus_message_read(reply.get(), "ii", &pixmap.width, &pixmap.height) <= 0 ||
            sd_bus_message_read_array(reply.get(), 'y', &bytes, &size) < 0)
            break;
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        // The bytes point into the reply, so they are copied out.
        pixmap.bytes.assign(first, first + size);
        pixmaps.push_back(std::move(pixmap));
        sd_bus_message_exit_container(reply.get());
    }
    return pixmaps;
}

std::vector<MenuEntry> TestPanel::menu(const std::string& service) {
    std::vector<MenuEntry> entries;
    const std::string path = menuPath(service);
    if (path.empty())
        return entries;
    BusErrorFree error;
    sd_bus_message* reply = nullptr;
    // GetLayout is called with parent 0, depth -1 and an empty property list. The reply is a
    // revision followed by the root as (id, properties, children).
    if (sd_bus_call_method(m_bus, service.c_str(), path.c_str(), kMenuInterface, "GetLayout", &error.error, &reply,
                           "iias", 0, -1, 0) < 0)
        return entries;
    // owned holds the reply for the rest of the method, while the raw pointer is used for reading.
    const compat::BusMessage owned(reply);
    std::uint32_t revision = 0;
    std::int32_t root = 0;
    // The root's own id and properties are passed over; only its children become entries.
    if (sd_bus_message_read(reply, "u", &revision) <= 0 ||
        sd_bus_message_enter_container(reply, 'r', "ia{sv}av") <= 0 || sd_bus_message_read(reply, "i", &root) <= 0 ||
        sd_bus_message_skip(reply, "a{sv}") < 0 || sd_bus_message_enter_container(reply, 'a', "v") <= 0)
        return entries;
    // Each child is a variant wrapping the same (id, properties, children) struct.
    while (sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)") > 0) {
        MenuEntry entry;
        // A malformed child ends the walk, and the entries already read are kept.
        if (sd_bus_message_enter_container(reply, 'r', "ia{sv}av") <= 0 ||
            sd_bus_message_read(reply, "i", &entry.id) <= 0 || sd_bus_message_enter_container(reply, 'a', "{sv}") <= 0)
            break;
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* key = nullptr;
            const char* value = nullptr;
            sd_bus_message_read(reply, "s", &key);
            const std::string_view name = key ? key : "";
            // Only label and type are taken, and only when their variant reads as a string. Any
            // other key is skipped so the cursor reaches the next dict entry.
            if ((name == "label" || name == "type") && sd_bus_message_read(reply, "v", "s", &value) > 0)
                (name == "label" ? entry.label : entry.type) = value;
            else
                sd_bus_message_skip(reply, "v");
            sd_bus_message_exit_container(reply);
        }
        // These exits close, in order, the property array, the child struct and the variant; the
        // grandchildren are skipped, so the menu is read one level deep.
        sd_bus_message_exit_container(reply);
        sd_bus_message_skip(reply, "av");
        sd_bus_message_exit_container(reply);
        sd_bus_message_exit_container(reply);
        // A key that is absent leaves its field empty, so an empty type marks a plain item.
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string TestPanel::call(const std::string& service, const char* path, const char* interface, const char* member,
                            const char* types, va_list arguments) {
    BusErrorFree error;
    sd_bus_message* reply = nullptr;
    // The reply is discarded; only the result and the error matter.
    const int result =
        sd_bus_call_methodv(m_bus, service.c_str(), path, interface, member, &error.error, &reply, types, arguments);
    // reply stays null when the call fails, and sd-bus unref accepts null.
    sd_bus_message_unref(reply);
    if (result >= 0)
        return "";
    // A failure that sets no error name, such as a call that could not be sent, is reported as
    // "(not sent)". So an empty string always means success.
    return error.error.name ? error.error.name : "(not sent)";
}

std::string TestPanel::callItem(const std::string& service, const char* member, const char* types, ...) {
    va_list arguments;
    // The list starts after `types` and is ended here, once call() has used it.
    va_start(arguments, types);
    std::string error = call(service, kItemPath, kItemInterface, member, types, arguments);
    va_end(arguments);
    return error;
}

std::string TestPanel::callMenu(const std::string& service, const char* member, const char* types, ...) {
    // The menu path is read again for every call. When it cannot be read, the path is empty and
    // the call fails.
    const std::string path = menuPath(service);
    va_list arguments;
    va_start(arguments, types);
    std::string error = call(service, path.c_str(), kMenuInterface, member, types, arguments);
    va_end(arguments);
    return error;
}

std::string TestPanel::callObject(const std::string& service, const char* path, const char* interface,
                                  const char* member, const char* types, ...) {
    va_list arguments;
    va_start(arguments, types);
    std::string error = call(service, path, interface, member, types, arguments);
    va_end(arguments);
    return error;
}

bool TestPanel::sendSignal(const std::string& destination, const char* path, const char* interface,
                           const char* member, const char* types, ...) {
    sd_bus_message* created = nullptr;
    if (sd_bus_message_new_signal(m_bus, &created, path, interface, member) < 0)
        return false;
    const compat::BusMessage signal(created);
    va_list arguments;
    va_start(arguments, types);
    const int appended = sd_bus_message_appendv(created, types, arguments);
    va_end(arguments);
    // The destination makes the signal unicast. The steps run in order and the first failure gives
    // false. A null cookie pointer asks for no serial back.
    return appended >= 0 && sd_bus_message_set_destination(created, destination.c_str()) >= 0 &&
           sd_bus_send(m_bus, created, nullptr) >= 0;
}

// Counts accumulate from construction onward, so `count` is a total. For example, if one
// "NewTitle" was already counted, asking for 2 waits for one more.
bool TestPanel::waitForItemSignal(const std::string& member, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kSignalLimit;
    // operator[] starts an unseen member at zero.
    while (m_signals[member] < count) {
        const int processed = sd_bus_process(m_bus, nullptr);
        if (processed < 0)
            return false;
        // A message was handled, so the loop tries again without waiting. It blocks only when the
        // queue is empty, and then only for what is left of kSignalLimit.
        if (processed > 0)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        // A passed deadline or a failed wait gives false, with the count not reached.
        if (left.count() <= 0 || sd_bus_wait(m_bus, static_cast<std::uint64_t>(left.count())) < 0)
            return false;
    }
    return true;
}

int TestPanel::onItemSignal(sd_bus_message* signal, void* self, sd_bus_error*) {
    // Counts each signal under its member name.
    ++static_cast<TestPanel*>(self)->m_signals[sd_bus_message_get_member(signal)];
    return 0;
}

}  // namespace ovix::testing
