#pragma once
// Owns one GObject reference; copying is not allowed, so every unref happens exactly once.

#include <glib-object.h>

#include <memory>

namespace kestrune {

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectRef = std::unique_ptr<T, GObjectRelease>;

// Takes over a reference the caller already owns (a constructor's result).
template <class T>
GObjectRef<T> adopt(T* object) {
  return GObjectRef<T>(object);
}

// Adds a reference of our own.
template <class T>
GObjectRef<T> retain(T* object) {
  return GObjectRef<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace kestrune
