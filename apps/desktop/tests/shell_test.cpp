/*
 * Checks three parts of the desktop shell without opening a real window. Window events go through
 * handle_window_event with a TestHost that records emitted events and the exit code, so a test can
 * see both what happened and what did not. The application context is built on a thread of its
 * own, and its result or failure is handed back to the caller. The link tests call plain functions
 * that decide from a click and an address, or from an address alone.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "context/context_thread.hpp"
#include "shell/link_rule.hpp"
#include "shell/window_events.hpp"
#include "test_host.hpp"

using namespace corvalen::desktop;

TEST(WindowEvents, OverlayCloseIsRefusedAndAnnouncedEveryTime) {
  TestHost host;
  // Two rounds, because the overlay stays alive after a refused close: a refusal that worked once
  // would let the second request destroy it.
  for (int i = 0; i < 2; ++i) {
    WindowEvent event{WindowEventKind::close_requested};
    handle_window_event(host, "overlay", event);
    EXPECT_TRUE(event.close_refused);
  }
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[1], (TestHost::Event{"overlay://close", "null"}));
  EXPECT_EQ(host.exit_code, std::nullopt);
}

// Closing and ending are two steps: the close request is merely let through, and exit code 0 is
// set when the destroyed event follows.
TEST(WindowEvents, MainClosesAndItsDestructionEndsTheProgram) {
  TestHost host;
  WindowEvent close{WindowEventKind::close_requested};
  handle_window_event(host, "main", close);
  EXPECT_FALSE(close.close_refused);
  EXPECT_EQ(host.exit_code, std::nullopt);
  WindowEvent destroyed{WindowEventKind::destroyed};
  handle_window_event(host, "main", destroyed);
  EXPECT_EQ(host.exit_code, 0);
  EXPECT_TRUE(host.events.empty());
}

TEST(WindowEvents, OtherEventsChangeNothing) {
  TestHost host;
  for (auto label : {"main", "overlay"}) {
    WindowEvent other{WindowEventKind::other};
    handle_window_event(host, label, other);
    EXPECT_FALSE(other.close_refused);
  }
  // The same event that ends the program for main must not do so for the overlay.
  WindowEvent gone{WindowEventKind::destroyed};
  handle_window_event(host, "overlay", gone);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(host.exit_code, std::nullopt);
}

TEST(ContextThread, BuildsOnAnEightMebibyteStack) {
  std::size_t stack = 0;
  // The size is read inside the callback because pthread_self() there is the building thread;
  // asked outside, it would describe the test's own thread.
  auto context = build_context_on_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    return build_app_context(corvalen::desktop::assets::embedded_front_end(), {});
  });
  ASSERT_TRUE(context);
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_EQ(context->config->identifier, "app.corvalen.desktop");
  EXPECT_EQ(context->config->windows[0].label, "main");
  EXPECT_EQ(context->config->windows[1].label, "overlay");
}

// An exception may not leave a thread's function, or the program terminates. It comes back as an
// error whose report holds the exception's text and ends with a fixed line.
TEST(ContextThread, AFailedBuildEndsWithTheCreationLine) {
  auto context = build_context_on_thread([]() -> AppContext { throw std::runtime_error("boom"); });
  ASSERT_FALSE(context);
  const std::string& report = context.error().report;
  EXPECT_NE(report.find("boom"), std::string::npos);
  EXPECT_TRUE(report.ends_with("\nthe application context failed during its creation\n"));
}

TEST(LinkRule, SystemHandlerTakesOnlyWhatTheRuleNames) {
  // The base case for the checks below: a primary button click on a link that asks for a new
  // window. Later cases change one part of it at a time.
  const LinkActivation blank{.link_click = true, .new_window = true, .mouse_button = 1};
  EXPECT_TRUE(opens_with_system(blank, "https://example.org/"));
  // Schemes are compared without regard to case.
  EXPECT_TRUE(opens_with_system(blank, "HTTP://example.org/"));
  EXPECT_TRUE(opens_with_system(blank, "mailto:a@b.c"));
  EXPECT_TRUE(opens_with_system(blank, "tel:+123"));
  EXPECT_FALSE(opens_with_system(blank, "file:///etc/passwd"));
  EXPECT_FALSE(opens_with_system(blank, "javascript:alert(1)"));
  EXPECT_FALSE(opens_with_system(blank, "no-scheme"));

  LinkActivation plain{.link_click = true, .mouse_button = 1};
  EXPECT_FALSE(opens_with_system(plain, "https://example.org/"));
  // Ctrl or Shift makes an ordinary click count as one for a new window, so the system handler
  // takes it.
  for (bool LinkActivation::*modifier : {&LinkActivation::ctrl, &LinkActivation::shift}) {
    LinkActivation a = plain;
    a.*modifier = true;
    EXPECT_TRUE(opens_with_system(a, "https://example.org/"));
  }
  // Alt or Meta rules the system handler out, even for a link that asks for a new window.
  for (bool LinkActivation::*modifier : {&LinkActivation::alt, &LinkActivation::meta}) {
    LinkActivation a = blank;
    a.*modifier = true;
    EXPECT_FALSE(opens_with_system(a, "https://example.org/"));
  }
  LinkActivation middle = blank;
  middle.mouse_button = 2;
  EXPECT_FALSE(opens_with_system(middle, "https://example.org/"));
  // A new window without a link click, such as one a script asks for, is not handed over.
  LinkActivation scripted{.new_window = true, .mouse_button = 1};
  EXPECT_FALSE(opens_with_system(scripted, "https://example.org/"));
}

TEST(LinkRule, OwnPages) {
  EXPECT_TRUE(is_own_page_uri("corvalen://localhost"));
  EXPECT_TRUE(is_own_page_uri("corvalen://localhost/index.html?surface=overlay"));
  EXPECT_FALSE(is_own_page_uri("corvalen://localhost.example/index.html"));
  EXPECT_FALSE(is_own_page_uri("corvalen://other/"));
  EXPECT_FALSE(is_own_page_uri("https://localhost/"));
}
