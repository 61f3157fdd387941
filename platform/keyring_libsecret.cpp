/*
 * Keeps one text secret per folder in the session's keyring through libsecret's blocking calls.
 * Lookup and store each open their own service proxy, describe the folder by the same schema and
 * attribute table, and release what they obtained before returning. That shared description is
 * what lets a lookup find what a store wrote, so both must build it alike. Locked state is checked
 * before a secret is read or written.
 */
#include "platform/keyring.h"

#include <libsecret/secret.h>

#include "platform/session_bus.h"

namespace rv::platform {
namespace {

const SecretSchema* schema() {
  // With SECRET_SCHEMA_NONE the schema name is matched in searches too, so changing it or the
  // attribute name leaves items already stored unfindable.
  static const SecretSchema s = {"com.velmorastudio.vantorybackups.ProtectKey",
                                 SECRET_SCHEMA_NONE,
                                 {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// A new proxy each time, so a keyring started or unlocked since the last call is seen
// at once. It rides on GLib's shared session connection, which lives as long as the
// session's bus does.
SecretService* service() {
  if (session_bus_address().empty()) return nullptr;
  GError* error = nullptr;
  SecretService* s = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                              SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return s;
}

}  // namespace

KeyringAnswer keyring_lookup(const std::string& folder, std::string& value) {
  SecretService* s = service();
  if (!s) return KeyringAnswer::unavailable;
  GHashTable* attributes = secret_attributes_build(schema(), "folder", folder.c_str(), nullptr);
  GError* error = nullptr;
  // Neither unlocking nor loading: either could bring up a prompt.
  GList* items = secret_service_search_sync(s, schema(), attributes, SECRET_SEARCH_ALL,
                                            nullptr, &error);
  g_hash_table_unref(attributes);
  // A failed search is kept apart from an empty one, since absent promises that the keyring
  // answered.
  KeyringAnswer answer = error ? KeyringAnswer::unavailable : KeyringAnswer::absent;
  if (error) g_error_free(error);
  // The first item decides: the answer changes before the checks, so each continue also ends the
  // loop. A locked item followed by a readable one gives unavailable, with value untouched.
  for (GList* at = items; at && answer == KeyringAnswer::absent; at = at->next) {
    SecretItem* item = SECRET_ITEM(at->data);
    answer = KeyringAnswer::unavailable;  // an item there that cannot be read
    if (secret_item_get_locked(item)) continue;
    if (!secret_item_load_secret_sync(item, nullptr, nullptr)) continue;
    SecretValue* secret = secret_item_get_secret(item);
    if (!secret) continue;
    const gchar* text = secret_value_get_text(secret);
    if (text) {
      // The text belongs to the secret, so it is copied before the unref below.
      value = text;
      answer = KeyringAnswer::found;
    }
    secret_value_unref(secret);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(s);
  return answer;
}

bool keyring_store(const std::string& folder, const std::string& value) {
  SecretService* s = service();
  if (!s) return false;
  GError* error = nullptr;
  SecretCollection* keyring = secret_collection_for_alias_sync(
      s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  bool stored = false;
  // Storing into a locked collection could prompt, so the lock is checked first.
  if (keyring && !secret_collection_get_locked(keyring)) {
    GHashTable* attributes =
        secret_attributes_build(schema(), "folder", folder.c_str(), nullptr);
    SecretValue* secret = secret_value_new(value.c_str(), -1, "text/plain");
    stored = secret_service_store_sync(s, schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                       ("Tidewell protection key: " + folder).c_str(), secret,
                                       nullptr, &error);
    secret_value_unref(secret);
    g_hash_table_unref(attributes);
  }
  if (error) g_error_free(error);
  if (keyring) g_object_unref(keyring);
  g_object_unref(s);
  return stored;
}

}  // namespace rv::platform
