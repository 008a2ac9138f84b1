/*
 * Forwards a static call, named by class and method strings, to the torch of a DeviceServices. The
 * constructors only store the name and the device; callStatic asks bound() on each call, then
 * checks the activity, then matches the method. A call that fails a step is logged as a warning
 * and returns false.
 */
#include "android_class.h"

#include <utility>

#include "platform/core/log.h"

namespace engine {

namespace {

// "Flashlight" alone or as the last part of a dotted name.
bool isTorchClass(const std::string& name) {
    static const std::string simple = "Flashlight";
    if (name == simple) return true;
    // The size test comes first so the index of the dot cannot wrap below zero. "a.Flashlight"
    // matches; "MyFlashlight" does not, as 'y' stands before the name.
    return name.size() > simple.size() &&
           name.compare(name.size() - simple.size(), simple.size(), simple) == 0 &&
           name[name.size() - simple.size() - 1] == '.';
}

}  // namespace

AndroidActivity currentActivity() { return {}; }

AndroidJavaClass::AndroidJavaClass(std::string className) : className_(std::move(className)) {}

// Only the address is kept, so the device must outlive this object.
AndroidJavaClass::AndroidJavaClass(std::string className, DeviceServices& device)
    : className_(std::move(className)), device_(&device) {}

bool AndroidJavaClass::bound() const { return device_ != nullptr && isTorchClass(className_); }

bool AndroidJavaClass::callStatic(const std::string& method, const AndroidActivity& activity) {
    if (!bound()) {
        log::warning("Android class ", className_, " is not available here; ", method,
                     " ignored");
        return false;
    }
    if (!activity.valid) {
        log::warning("Android class ", className_, ".", method, " called without an activity");
        return false;
    }
    if (method == "on") {
        device_->torch().on();
        return true;
    }
    if (method == "off") {
        device_->torch().off();
        return true;
    }
    log::warning("Android class ", className_, " has no static method ", method);
    return false;
}

}  // namespace engine
