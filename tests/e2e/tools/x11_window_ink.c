/* Prints how many pixels of a window hold something drawn: not fully
 * transparent in a window with an alpha channel, not black otherwise. Tells
 * whether a program has drawn into a window, without a screenshot tool.
 *
 *   x11-window-ink <window id>
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <window id>\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
    printf("0\n");
    XCloseDisplay(display);
    return 0;
  }
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                            (unsigned)attributes.height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "cannot read the window\n");
    XCloseDisplay(display);
    return 1;
  }
  const unsigned long mask = attributes.depth == 32 ? 0xff000000UL : 0x00ffffffUL;
  long ink = 0;
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++)
      if (XGetPixel(image, x, y) & mask) ink++;
  printf("%ld\n", ink);
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
