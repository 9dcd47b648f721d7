#pragma once
// Owning pointers for GLib objects: a reference taken is given back on every
// path out of a scope, early returns included.
#include <glib-object.h>

#include <memory>

namespace corvalen::desktop::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object) g_object_unref(object);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller owns (a `*_new` result, for example).
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

struct GErrorFree {
  void operator()(GError* error) const noexcept {
    if (error) g_error_free(error);
  }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace corvalen::desktop::gtk
