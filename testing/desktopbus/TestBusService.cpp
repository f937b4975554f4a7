/*
 * Opens a session bus connection, then posts work to the bus that registers an object's vtable and
 * asks for a well-known name without waiting for the answer. The constructor blocks for up to ten
 * seconds on a promise. Either the name reply or a failed registration fulfils that promise, and
 * m_owned records the outcome. A timeout or a refusal leaves m_owned false.
 */
#include "testing/desktopbus/TestBusService.h"

#include <chrono>

namespace ovix::testing {

TestBusService::TestBusService(const std::string& address, const char* name, const char* path,
                               const char* interface, const sd_bus_vtable* vtable, void* handlers) {
    // The ended callback releases the name-request and object slots when the connection ends.
    m_bus = compat::SessionBus::open(address, {.settled = {}, .failed = {}, .ended = [this] {
                                                   m_nameCall.reset();
                                                   m_object.reset();
                                               }});
    if (!m_bus)
        return;
    auto answer = m_nameAnswer.get_future();
    m_bus->post([=, this](sd_bus* bus) {
        sd_bus_slot* object = nullptr;
        sd_bus_slot* call = nullptr;
        // The slots are adopted only when both calls succeed. On failure the object slot is
        // dropped and the promise is answered false at once, so the constructor does not wait out
        // its ten seconds.
        if (sd_bus_add_object_vtable(bus, &object, path, interface, vtable, handlers) < 0 ||
            sd_bus_request_name_async(bus, &call, name, 0, onNameReply, this) < 0) {
            sd_bus_slot_unref(object);
            m_nameAnswer.set_value(false);
            return;
        }
        m_object.reset(object);
        m_nameCall.reset(call);
    });
    m_owned = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready && answer.get();
}

TestBusService::~TestBusService() {
    // The bus is reset before any other member is destroyed, because its ended callback and posted
    // work refer to this object's members.
    m_bus.reset();
}

int TestBusService::onNameReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    // 1: the name is the service's, as the first owner.
    std::uint32_t answer = 0;
    // A method error or an unreadable uint32 both count as not owned.
    static_cast<TestBusService*>(self)->m_nameAnswer.set_value(!sd_bus_message_is_method_error(reply, nullptr) &&
                                                               sd_bus_message_read(reply, "u", &answer) > 0 &&
                                                               answer == 1);
    return 0;
}

}  // namespace ovix::testing
