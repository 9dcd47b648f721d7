#pragma once
// The host services behind the page router, over a desktop in memory with the
// program's two windows: calls go through the permission list as a page's do.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/host_services.hpp"
#include "test_host.hpp"

namespace corvalen::desktop {

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() {
    services::add_host_services(router);
    auto& windows = host.fake_desktop.window_system;
    windows.windows = {
        {.label = "main",
         .title = "Corvalen",
         .outer = {{89, 139}, {1102, 745}},
         .inner = {{90, 159}, {1100, 720}},
         .webview = {{0, 0}, {1100, 720}}},
        {.label = "overlay",
         .title = "Corvalen Overlay",
         .outer = {{0, 0}, {420, 260}},
         .inner = {{0, 0}, {420, 260}},
         .webview = {{0, 0}, {420, 260}}},
    };
    windows.screens = {
        {"left", {{0, 0}, {1920, 1080}}, 1.0, platform::Rect{{0, 0}, {1920, 1040}}},
        {std::nullopt, {{1920, 0}, {2560, 1440}}, 2.0, std::nullopt},
    };
  }

  // Sends a page's call from `window` and returns what it was answered so far.
  std::shared_ptr<RecordingReply> send(std::string name, std::string_view args_json,
                                       std::string window = "main") {
    auto reply = std::make_shared<RecordingReply>();
    auto args = json::parse(args_json);
    EXPECT_TRUE(args) << args_json;
    router.route({.name = std::move(name),
                  .args = args ? *args : json::Value(),
                  .window = std::move(window),
                  .from_own_page = true,
                  .reply = reply});
    return reply;
  }

  // The answer of a call that must succeed, as JSON text.
  std::string ok(std::string name, std::string_view args_json, std::string window = "main") {
    const auto reply = send(name, args_json, std::move(window));
    EXPECT_EQ(reply->count, 1) << name;
    EXPECT_TRUE(reply->ok) << name << ": " << reply->text;
    return reply->text;
  }

  // The error text of a call that must fail.
  std::string error(std::string name, std::string_view args_json, std::string window = "main") {
    const auto reply = send(name, args_json, std::move(window));
    EXPECT_EQ(reply->count, 1) << name;
    EXPECT_FALSE(reply->ok) << name << ": " << reply->text;
    auto text = json::from_text<std::string>(reply->text);
    return text ? *text : reply->text;
  }

  FakeWindowSystem& windows() { return host.fake_desktop.window_system; }

  TestHost host;
  PageRouter router{host, [](CommandCall) { return false; }};
};

}  // namespace corvalen::desktop
