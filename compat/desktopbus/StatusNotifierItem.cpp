/*
 * Exports the application's tray icon on the bus as an org.kde.StatusNotifierItem object and
 * registers it with a StatusNotifierWatcher. show adds the object and then asks for a well-known
 * name. The name reply picks what to register, the own name or the connection's unique one.
 * Registration is sent again each time the watcher's name gets a new owner, as reported by a match
 * installed at construction. Properties are computed on each read from m_look and the id; change
 * emits NewIcon or NewToolTip so hosts read again, and hide removes the object and releases the
 * name.
 */
#include "compat/desktopbus/StatusNotifierItem.h"

#include <unistd.h>

#include <string_view>

namespace compat {

namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kPath = "/StatusNotifierItem";
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// RequestName's answers that make the name ours.
constexpr std::uint32_t kPrimaryOwner = 1;
constexpr std::uint32_t kAlreadyOwner = 4;

// a(iiay): each image's width, height and ARGB32 bytes.
int appendPixmaps(sd_bus_message* message, const std::vector<IconImage>& images) {
    // Errors carry through result: after the first failure no later step runs, and that negative
    // value is returned. An empty list still opens and closes the array, which gives an empty
    // a(iiay).
    int result = sd_bus_message_open_container(message, 'a', "(iiay)");
    for (const auto& image : images) {
        const auto bytes = pixmapBytes(image);
        if (result >= 0)
            result = sd_bus_message_open_container(message, 'r', "iiay");
        if (result >= 0)
            result = sd_bus_message_append(message, "ii", image.width, image.height);
        if (result >= 0)
            result = sd_bus_message_append_array(message, 'y', bytes.data(), bytes.size());
        if (result >= 0)
            result = sd_bus_message_close_container(message);
    }
    return result < 0 ? result : sd_bus_message_close_container(message);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(sd_bus* bus, std::string id, std::string menuPath, Handlers handlers)
    : m_bus(bus), m_id(std::move(id)), m_menuPath(std::move(menuPath)), m_handlers(std::move(handlers)) {
    // Installed before any registration is sent, so that no watcher that
    // starts in between goes unseen.
    const std::string match = std::string(
                                  "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                  "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                              kWatcher + "'";
    sd_bus_slot* slot = nullptr;
    // The callback gets this as userdata. If adding the match fails, m_watcherMatch stays empty
    // and a watcher that starts later is not registered with.
    if (sd_bus_add_match_async(m_bus, &slot, match.c_str(), onWatcherOwner, nullptr, this) >= 0)
        m_watcherMatch.reset(slot);
}

void StatusNotifierItem::show(Look look) {
    // A shown item stays as it is; a new show works only after hide.
    if (!m_name.empty())
        return;
    // The look is stored before the object exists, so the first property read already sees it.
    m_look = std::move(look);
    sd_bus_slot* slot = nullptr;
    // On failure nothing is exported and m_name stays empty, so a later show tries again.
    if (sd_bus_add_object_vtable(m_bus, &slot, kPath, kInterface, vtable(), this) < 0)
        return;
    m_object.reset(slot);
    // Each show takes a fresh suffix: for pid 4242 the second show asks for
    // org.kde.StatusNotifierItem-4242-2.
    m_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++m_shown);
    // If the request cannot be sent, no reply comes and the item is never registered, though
    // m_name still marks it as shown.
    if (sd_bus_request_name_async(m_bus, &slot, m_name.c_str(), 0, onNameReply, this) >= 0)
        m_nameCall.reset(slot);
}

void StatusNotifierItem::change(Look look) {
    // Differences are judged against the previous look before it is replaced; the images are
    // compared as whole vectors.
    const bool newIcon = look.images != m_look.images;
    const bool newToolTip = look.toolTip != m_look.toolTip;
    m_look = std::move(look);
    // When not shown, the look is kept but no signal goes out, since there is no object to emit
    // from.
    if (!m_object)
        return;
    // IconPixmap and ToolTip are not const in the vtable, so these signals make hosts fetch them
    // anew.
    if (newIcon)
        sd_bus_emit_signal(m_bus, kPath, kInterface, "NewIcon", "");
    if (newToolTip)
        sd_bus_emit_signal(m_bus, kPath, kInterface, "NewToolTip", "");
}

void StatusNotifierItem::hide() {
    if (m_name.empty())
        return;
    // Resetting these slots removes the object and cancels a name request or registration still
    // waiting, so their callbacks cannot run for the hidden item.
    m_object.reset();
    m_nameCall.reset();
    m_registerCall.reset();
    // Also when the request is still unanswered: the name must not stay.
    sd_bus_release_name_async(m_bus, nullptr, m_name.c_str(), nullptr, nullptr);
    m_name.clear();
    // With m_registered empty, a watcher restart does not register the hidden item.
    m_registered.clear();
}

void StatusNotifierItem::registerWithWatcher() {
    // Nothing is registered before the name reply has chosen a name.
    if (m_registered.empty())
        return;
    sd_bus_slot* slot = nullptr;
    // Replacing m_registerCall cancels a registration still waiting, so only the latest reply
    // reports. The chosen name is the call's only argument.
    if (sd_bus_call_method_async(m_bus, &slot, kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
                                 onRegisterReply, this, "s", m_registered.c_str()) >= 0)
        m_registerCall.reset(slot);
}

int StatusNotifierItem::onWatcherOwner(sd_bus_message* signal, void* self, sd_bus_error*) {
    // Only the bus's own word counts. Its match cannot ensure that: sd-bus
    // does not check a well-known sender itself, and a signal sent to this
    // connection alone reaches it whatever its matches say.
    const char* sender = sd_bus_message_get_sender(signal);
    if (!sender || std::string_view(sender) != kBus)
        return 0;
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    // A non-empty new owner means a watcher has just taken the name, so the item registers with
    // it; the watcher going away needs nothing. A signal that does not read as three strings is
    // ignored, and returning 0 keeps the match.
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) >= 0 && *newOwner)
        static_cast<StatusNotifierItem*>(self)->registerWithWatcher();
    return 0;
}

int StatusNotifierItem::onNameReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto& item = *static_cast<StatusNotifierItem*>(self);
    std::uint32_t answer = 0;
    // The name counts as owned only when the reply is not an error and its answer is one of the
    // two values above.
    const bool owned = !sd_bus_message_is_method_error(reply, nullptr) &&
                       sd_bus_message_read(reply, "u", &answer) >= 0 &&
                       (answer == kPrimaryOwner || answer == kAlreadyOwner);
    // Without a name of its own the item goes by the connection's name.
    const char* unique = nullptr;
    if (owned)
        item.m_registered = item.m_name;
    else if (sd_bus_get_unique_name(item.m_bus, &unique) >= 0)
        item.m_registered = unique;
    item.registerWithWatcher();
    return 0;
}

int StatusNotifierItem::onRegisterReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto& item = *static_cast<StatusNotifierItem*>(self);
    // Any error reply reports through noWatcher, with the error's name or, when it has none, "no
    // answer". A successful reply needs nothing.
    if (const sd_bus_error* error = sd_bus_message_get_error(reply); error && item.m_handlers.noWatcher)
        item.m_handlers.noWatcher(error->name ? error->name : "no answer");
    return 0;
}

int StatusNotifierItem::onPointerMethod(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& item = *static_cast<StatusNotifierItem*>(self);
    std::int32_t x = 0;
    std::int32_t y = 0;
    const int result = sd_bus_message_read(call, "ii", &x, &y);
    // Arguments that do not read as two ints make the call fail with that error, which sd-bus
    // sends back as an error reply.
    if (result < 0)
        return result;
    const std::string_view member = sd_bus_message_get_member(call);
    // The vtable routes only Activate and ContextMenu here, so any other member is ContextMenu.
    const auto& handler = member == "Activate" ? item.m_handlers.activate : item.m_handlers.contextMenu;
    if (handler)
        handler(x, y);
    // An unset handler still gets an empty reply.
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::onIgnoredMethod(sd_bus_message* call, void*, sd_bus_error*) {
    // SecondaryActivate and Scroll are answered without reading their arguments.
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::onProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                                   void* self, sd_bus_error*) {
    const auto& item = *static_cast<StatusNotifierItem*>(self);
    // One handler serves every property by name, reading the item at call time.
    const std::string_view name = property;
    if (name == "Category")
        return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (name == "Id" || name == "Title")
        return sd_bus_message_append(reply, "s", item.m_id.c_str());
    if (name == "Status")
        return sd_bus_message_append(reply, "s", "Active");
    if (name == "WindowId")
        return sd_bus_message_append(reply, "i", 0);
    if (name == "ItemIsMenu")
        return sd_bus_message_append(reply, "b", 0);
    if (name == "Menu")
        return sd_bus_message_append(reply, "o", item.m_menuPath.c_str());
    if (name == "IconPixmap")
        return appendPixmaps(reply, item.m_look.images);
    // Overlay and attention pictures are always empty arrays.
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
        return appendPixmaps(reply, {});
    if (name == "ToolTip") {
        // No icon of its own; the tip's text as its title.
        int result = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
        // Fields in order: icon name, icon pixmaps, title, description. A failing step skips the
        // rest, and its error is returned.
        if (result >= 0)
            result = sd_bus_message_append(reply, "s", "");
        if (result >= 0)
            result = appendPixmaps(reply, {});
        if (result >= 0)
            result = sd_bus_message_append(reply, "ss", item.m_look.toolTip.c_str(), "");
        return result < 0 ? result : sd_bus_message_close_container(reply);
    }
    // The icon names and the theme path: the item names no themed icons.
    return sd_bus_message_append(reply, "s", "");
}

const sd_bus_vtable* StatusNotifierItem::vtable() {
    // One static table serves every item; sd-bus hands each callback the item through the userdata
    // given when the vtable is added. IconPixmap and ToolTip lack the const flag because change
    // announces their changes. Of the signals declared, this file emits only NewIcon and
    // NewToolTip.
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Category", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Id", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Title", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("WindowId", "i", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ItemIsMenu", "b", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Menu", "o", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconName", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconThemePath", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", onProperty, 0, 0),
        SD_BUS_PROPERTY("OverlayIconName", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AttentionIconName", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AttentionMovieName", "s", onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", onProperty, 0, 0),
        SD_BUS_METHOD("Activate", "ii", "", onPointerMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ContextMenu", "ii", "", onPointerMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SecondaryActivate", "ii", "", onIgnoredMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Scroll", "is", "", onIgnoredMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("NewTitle", "", 0),
        SD_BUS_SIGNAL("NewIcon", "", 0),
        SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
        SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
        SD_BUS_SIGNAL("NewToolTip", "", 0),
        SD_BUS_SIGNAL("NewStatus", "s", 0),
        SD_BUS_VTABLE_END};
    return table;
}

}  // namespace compat
