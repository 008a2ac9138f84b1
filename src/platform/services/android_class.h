// A desktop stand-in for calling into the phone's Android application layer,
// as much of it as the torch wrapper needs: a class looked up by name and a
// static call that takes the app's current activity.
//
// The one class it knows is the torch library's "Flashlight" (any package
// prefix: "com.example.torch.Flashlight" also binds), whose static methods
// "on" and "off" switch the torch of the DeviceServices the class is bound
// to. Other classes or methods are logged and do nothing, as a failed JNI
// lookup would on the phone (minus the exception). It never touches a shell
// or a library loader.
//
//   engine::AndroidJavaClass torch("com.vestalo.torch.Flashlight", device);
//   torch.callStatic("on", engine::currentActivity());
#pragma once

#include <string>

#include "device.h"

namespace engine {

// The app's current activity: on the desktop just a token that the torch
// library accepts; it carries nothing.
struct AndroidActivity {
    bool valid = true;
};

// What the engine's Android player class holds in its static field.
AndroidActivity currentActivity();

class AndroidJavaClass {
public:
    // Unbound: every call is logged and does nothing.
    explicit AndroidJavaClass(std::string className);
    AndroidJavaClass(std::string className, DeviceServices& device);

    const std::string& className() const { return className_; }
    // Whether the name is the torch library's class and a device is bound.
    bool bound() const;
    // "on" / "off" on the torch class; returns whether the call was handled.
    bool callStatic(const std::string& method, const AndroidActivity& activity);

private:
    std::string className_;
    DeviceServices* device_ = nullptr;
};

}  // namespace engine
