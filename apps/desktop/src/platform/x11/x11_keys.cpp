// X keysyms to the virtual-key codes the pages' bindings are written in.
#include <X11/keysym.h>

#include "platform/x11/x11_raw_input.hpp"

namespace corvalen::desktop::platform::x11 {

// The range checks work because keysyms run without gaps within each group, so an offset from the
// first one is enough. Both letter cases meet in one code: XK_a and XK_A each give 65. A keysym
// outside the ranges and the switch gives 0, which X11RawInputPort::handle turns into a record of
// type other.
std::uint16_t virtual_key(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint16_t>(keysym - XK_a + 65);
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint16_t>(keysym - XK_A + 65);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint16_t>(keysym - XK_0 + 48);
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint16_t>(keysym - XK_F1 + 112);
  // Keypad digits keep codes apart from the digit row: keypad 5 gives 101, while 5 on the row
  // gives 53.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<std::uint16_t>(keysym - XK_KP_0 + 96);
  switch (keysym) {
    case XK_BackSpace:
      return 8;
    case XK_Tab:
    // Shift+Tab commonly arrives as this keysym, so it has to share the code of Tab.
    case XK_ISO_Left_Tab:
      return 9;
    case XK_Return:
    // The keypad's Enter shares 13 with Return, so a binding cannot tell the two apart.
    case XK_KP_Enter:
      return 13;
    case XK_Pause:
      return 19;
    case XK_Caps_Lock:
      return 20;
    case XK_Escape:
      return 27;
    case XK_space:
      return 32;
    case XK_Prior:
      return 33;
    case XK_Next:
      return 34;
    case XK_End:
      return 35;
    case XK_Home:
      return 36;
    case XK_Left:
      return 37;
    case XK_Up:
      return 38;
    case XK_Right:
      return 39;
    case XK_Down:
      return 40;
    case XK_Print:
      return 44;
    case XK_Insert:
      return 45;
    case XK_Delete:
      return 46;
    case XK_Super_L:
      return 91;
    case XK_Super_R:
      return 92;
    case XK_Menu:
      return 93;
    case XK_KP_Multiply:
      return 106;
    case XK_KP_Add:
      return 107;
    case XK_KP_Separator:
      return 108;
    case XK_KP_Subtract:
      return 109;
    case XK_KP_Decimal:
      return 110;
    case XK_KP_Divide:
      return 111;
    case XK_Num_Lock:
      return 144;
    case XK_Scroll_Lock:
      return 145;
    case XK_Shift_L:
      return 160;
    case XK_Shift_R:
      return 161;
    case XK_Control_L:
      return 162;
    case XK_Control_R:
      return 163;
    case XK_Alt_L:
    case XK_Meta_L:
      return 164;
    case XK_Alt_R:
    case XK_Meta_R:
    // AltGr on many layouts; it counts as the right Alt key.
    case XK_ISO_Level3_Shift:
      return 165;
    case XK_semicolon:
      return 186;
    case XK_equal:
      return 187;
    case XK_comma:
      return 188;
    case XK_minus:
      return 189;
    case XK_period:
      return 190;
    case XK_slash:
      return 191;
    case XK_grave:
      return 192;
    case XK_bracketleft:
      return 219;
    case XK_backslash:
      return 220;
    case XK_bracketright:
      return 221;
    case XK_apostrophe:
      return 222;
    case XK_less:
      return 226;
    default:
      return 0;
  }
}

std::uint16_t button_flags(int x_button, bool pressed) {
  int button = 0;
  switch (x_button) {
    case 1:
      button = 1;
      break;
    case 3:
      button = 2;
      break;
    case 2:
      button = 3;
      break;
    case 8:
      button = 4;
      break;
    case 9:
      button = 5;
      break;
    // Leaving here also keeps button at 1 or more, so the shift below is never negative.
    default:
      return 0;
  }
  // Each button owns two neighbouring bits, press first and release second: left press is 1, left
  // release 2, right press 4, middle press 16, and button 5 released 512.
  return static_cast<std::uint16_t>(1u << ((button - 1) * 2 + (pressed ? 0 : 1)));
}

}  // namespace corvalen::desktop::platform::x11
