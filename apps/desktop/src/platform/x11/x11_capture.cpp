/*
 * Takes pictures of a window with GetImage over an XCB connection that belongs to the capture
 * session. The backend checks the window once in start_session and hands the same connection to
 * the session, whose try_next_frame then asks for the window's state, size and position afresh on
 * each call. An empty result means there is no picture to take in the present state, while an
 * error carries the X server's refusal or a picture that cannot be used. Replies and errors are
 * held by owning pointers, so the early returns free them.
 */
#include "platform/x11/x11_capture.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace corvalen::desktop::platform::x11 {
namespace {

using report::CapturedFrame;
using report::FrameSession;

// xcb_connect returns an object even when connecting fails, and that one has to be released with
// xcb_disconnect as well.
struct ConnectionCloser {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// XCB allocates replies and errors with malloc, hence std::free. A request that is answered fills
// value, a refused one fills error, and a broken connection leaves both null.
template <class T>
struct Reply {
  std::unique_ptr<T, decltype(&std::free)> value{nullptr, &std::free};
  std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error{nullptr, &std::free};
};

// Code 3 gives "BadWindow (X error 3)". Codes past the table, which extensions use, give "X error"
// with their number.
std::string x_error_text(const xcb_generic_error_t* e) {
  if (!e) return "the X server gave no answer";
  static constexpr const char* kNames[] = {
      "",          "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
      "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
      "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
  const unsigned code = e->error_code;
  const std::string name = code < std::size(kNames) ? kNames[code] : "X error";
  return name + " (X error " + std::to_string(code) + ")";
}

Result<Connection> connect(const std::string& display_name) {
  Connection c(xcb_connect(display_name.empty() ? nullptr : display_name.c_str(), nullptr));
  // The pointer is not null after a failure, so the connection's own state has to be asked.
  // Returning here also releases the failed connection.
  if (const int e = xcb_connection_has_error(c.get()); e != 0)
    return fail(ErrorCode::Unavailable,
                "window capture is not available on this computer: the X display could not be "
                "opened (connection error " +
                    std::to_string(e) + ")");
  return c;
}

// The bits per pixel the server uses for images of this depth, 0 when none.
unsigned bits_per_pixel(xcb_connection_t* c, std::uint8_t depth) {
  // The setup data belongs to the connection and must not be freed.
  const xcb_setup_t* setup = xcb_get_setup(c);
  auto it = xcb_setup_pixmap_formats_iterator(setup);
  for (; it.rem; xcb_format_next(&it))
    if (it.data->depth == depth) return it.data->bits_per_pixel;
  return 0;
}

// Reads the error while building the text, so its owner must still be alive during the call; null
// is allowed.
std::unexpected<Error> refused(const xcb_generic_error_t* e) {
  return fail(ErrorCode::Unavailable,
              "The X server would not capture that window: " + x_error_text(e));
}

class X11FrameSession final : public FrameSession {
 public:
  X11FrameSession(Connection c, xcb_window_t window) : c_(std::move(c)), window_(window) {}

  // Nothing is cached between calls, because the window may be moved, resized, hidden or destroyed
  // in the meantime.
  Result<std::optional<CapturedFrame>> try_next_frame() override {
    xcb_connection_t* c = c_.get();
    auto attrs = get(xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window_));
    if (!attrs.value) return refused(attrs.error.get());
    // GetImage on a window that is not viewable would be answered with BadMatch, so this is
    // reported as no picture instead of an error.
    if (attrs.value->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    auto geometry = get(xcb_get_geometry_reply, xcb_get_geometry(c, window_));
    if (!geometry.value) return refused(geometry.error.get());
    if (geometry.value->width == 0 || geometry.value->height == 0) return std::nullopt;
    const std::uint8_t depth = geometry.value->depth;
    // The code below relies on four bytes per pixel with the fourth as the top byte, which holds
    // for 32 bits per pixel in least-significant-first order.
    if ((depth != 24 && depth != 32) || bits_per_pixel(c, depth) != 32 ||
        xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
      return std::nullopt;
    // GetImage of a viewable window answers BadMatch unless the rectangle lies
    // on the screen, so a window larger than the screen or partly off it is
    // taken as the part the screen shows.
    const xcb_window_t root = geometry.value->root;
    auto screen = get(xcb_get_geometry_reply, xcb_get_geometry(c, root));
    if (!screen.value) return refused(screen.error.get());
    auto position =
        get(xcb_translate_coordinates_reply, xcb_translate_coordinates(c, window_, root, 0, 0));
    if (!position.value) return refused(position.error.get());
    // The window's own corner in screen coordinates; negative when it lies beyond the left or top
    // edge.
    const int left = position.value->dst_x, top = position.value->dst_y;
    // The visible part, in window coordinates. On a screen 1920 wide, a window 800 wide at left
    // -100 gives x0 = 100 and x1 = min(800, 2020) = 800, so 700 columns; at left 1500 it gives 0
    // and min(800, 420) = 420.
    const int x0 = std::max(0, -left), y0 = std::max(0, -top);
    const int x1 = std::min<int>(geometry.value->width, screen.value->width - left);
    const int y1 = std::min<int>(geometry.value->height, screen.value->height - top);
    if (x1 <= x0 || y1 <= y0)
      return fail(ErrorCode::Unavailable,
                  "The window lies wholly outside the screen, so the X server has no picture of "
                  "it.");
    // Both differences are above 0 after the test before, and no larger than the window's 16-bit
    // size, so the casts lose nothing and h can be divided by.
    const auto w = static_cast<std::uint16_t>(x1 - x0), h = static_cast<std::uint16_t>(y1 - y0);
    auto image = get(xcb_get_image_reply, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_,
                                                        static_cast<std::int16_t>(x0),
                                                        static_cast<std::int16_t>(y0), w, h, ~0u));
    if (!image.value) return refused(image.error.get());
    const std::uint8_t* data = xcb_get_image_data(image.value.get());
    const int length = xcb_get_image_data_length(image.value.get());
    // The row length is found by dividing by the height, so the data must split evenly: 700 by 500
    // pixels at four bytes are 1,400,000 bytes, 2800 a row.
    if (!data || length <= 0 || length % h != 0)
      return fail(ErrorCode::Unavailable,
                  "The X server sent a picture of the window in a layout Corvalen cannot read.");
    // The pixels are copied because the data pointer leads into the reply, which is freed on
    // return.
    CapturedFrame frame{std::vector<std::uint8_t>(data, data + length),
                        static_cast<std::uint64_t>(length / h), w, h};
    // A 24-bit window has no alpha: its fourth byte is padding, so the picture
    // is made opaque rather than left to whatever the server put there.
    if (depth == 24)
      for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    return frame;
  }

 private:
  // The request is already sent when the cookie is passed in; this waits for its answer. Handing
  // over an error pointer makes XCB deliver the error here rather than through the event queue.
  template <class R, class Cookie>
  Reply<R> get(R* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
    Reply<R> out;
    xcb_generic_error_t* error = nullptr;
    out.value.reset(reply(c_.get(), cookie, &error));
    out.error.reset(error);
    return out;
  }

  Connection c_;
  xcb_window_t window_;
};

// Holds no connection itself; each session opens its own.
class X11Capture final : public report::CaptureBackend {
 public:
  X11Capture(std::string display_name, CaptureWindowLookup lookup)
      : display_name_(std::move(display_name)), lookup_(std::move(lookup)) {}

  // Opens a connection and closes it again, so each call costs a full connect.
  bool supported() override { return connect(display_name_).has_value(); }

  std::optional<report::CaptureWindow> find_window(std::string_view label) override {
    // Calling an empty std::function would throw, so a missing lookup counts as no such window.
    return lookup_ ? lookup_(label) : std::nullopt;
  }

  Result<std::unique_ptr<FrameSession>> start_session(std::uint64_t handle) override {
    auto c = connect(display_name_);
    if (!c) return std::unexpected(c.error());
    // X window ids are 32 bits wide; the wider handle is narrowed here.
    const auto window = static_cast<xcb_window_t>(handle);
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c->get(), xcb_get_window_attributes(c->get(), window),
                                        &error),
        &std::free);
    // Takes ownership before the check, so that refused() can still read the error and it is freed
    // afterwards.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> attributes_error(error, &std::free);
    if (!attributes) return refused(error);
    error = nullptr;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c->get(), xcb_get_geometry(c->get(), window), &error), &std::free);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> geometry_error(error, &std::free);
    if (!geometry) return refused(error);
    if (geometry->width < 1 || geometry->height < 1)
      return fail(ErrorCode::Invalid, std::string(report::kNoWindowSize));
    // The connection moves into the session, which closes it when it is destroyed.
    return std::make_unique<X11FrameSession>(std::move(*c), window);
  }

 private:
  std::string display_name_;
  CaptureWindowLookup lookup_;
};

}  // namespace

std::shared_ptr<report::CaptureBackend> make_x11_capture(std::string display_name,
                                                         CaptureWindowLookup lookup) {
  return std::make_shared<X11Capture>(std::move(display_name), std::move(lookup));
}

}  // namespace corvalen::desktop::platform::x11
