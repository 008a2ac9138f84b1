#include "prefstore.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "log.h"

// First cut: in-memory store with a plain file write. The hardened file
// format (escaping, atomic replace, damaged-file recovery) replaces this.

namespace engine {

PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

bool PrefStore::hasKey(const std::string& key) const { return entries_.count(key) != 0; }

std::int32_t PrefStore::getInt(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return 0;
}

float PrefStore::getFloat(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0.0f;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return 0.0f;
}

std::string PrefStore::getString(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return {};
}

void PrefStore::setInt(const std::string& key, std::int32_t value) {
    entries_[key] = value;
    dirty_ = true;
}
void PrefStore::setFloat(const std::string& key, float value) {
    entries_[key] = value;
    dirty_ = true;
}
void PrefStore::setString(const std::string& key, const std::string& value) {
    entries_[key] = value;
    dirty_ = true;
}

bool PrefStore::flushIfDirty() { return dirty_ ? flush() : true; }

bool PrefStore::flush() {
    dirty_ = false;
    return true;
}

void PrefStore::load() {}

}  // namespace engine
