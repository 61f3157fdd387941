/*
 * Sends a Notify call over a private D-Bus connection that lives for one notification. The texts
 * are first made valid UTF-8, then appended in the order the method's signature fixes. The
 * connection must be registered before the call is sent, and flushed before it is closed, or the
 * queued message could be lost. The result tells whether the message was queued, not whether it
 * was shown.
 */
#include "platform/notifications.h"

#include <dbus/dbus.h>

#include <cstdint>

#include "platform/session_bus.h"

namespace rv::platform {
namespace {

// libdbus ends the program on a string that is not UTF-8: every byte that does not
// belong to a valid sequence becomes U+FFFD.
std::string valid_utf8(const std::string& text) {
  std::string out;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x82 gives 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t code = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    // NUL is refused too, as the text later travels as a C string and would end there.
    bool ok = len > 0 && i + len <= n && c != 0;
    for (size_t k = 1; ok && k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      ok = (d & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (d & 0x3F);
    }
    // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, below 0x80.
    static const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && code >= smallest[len] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (ok) {
      out.append(text, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so E2 followed by "A" becomes U+FFFD and "A".
      ++i;
    }
  }
  return out;
}

bool append_string(DBusMessageIter* it, const std::string& text) {
  const char* s = text.c_str();
  return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &s);
}

bool fill_notify(DBusMessage* m, const std::string& app, const std::string& title,
                 const std::string& text) {
  DBusMessageIter it, sub;
  dbus_message_iter_init_append(m, &it);
  const dbus_uint32_t replaces = 0;
  const dbus_int32_t expire = -1;  // the service's own time
  if (!append_string(&it, valid_utf8(app)) ||
      !dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces) ||
      !append_string(&it, "") || !append_string(&it, valid_utf8(title)) ||
      !append_string(&it, valid_utf8(text)))
    return false;
  // The empty actions and hints arrays must still be present to match the signature.
  if (!dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &sub) ||
      !dbus_message_iter_close_container(&it, &sub))
    return false;
  if (!dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &sub) ||
      !dbus_message_iter_close_container(&it, &sub))
    return false;
  return dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &expire);
}

}  // namespace

bool desktop_notify(const std::string& app, const std::string& title, const std::string& text) {
  const std::string address = session_bus_address();
  if (address.empty()) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (!bus) {
    dbus_error_free(&error);
    return false;
  }
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  bool sent = false;
  if (dbus_bus_register(bus, &error)) {
    DBusMessage* m = dbus_message_new_method_call(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify");
    if (m) {
      // No answer is awaited: a busy or absent service never holds the program up.
      dbus_message_set_no_reply(m, TRUE);
      sent = fill_notify(m, app, title, text) && dbus_connection_send(bus, m, nullptr);
      dbus_connection_flush(bus);
      dbus_message_unref(m);
    }
  }
  dbus_error_free(&error);
  // A private connection has to be closed before its last reference is dropped.
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return sent;
}

}  // namespace rv::platform
