// The first screen kept for a returning user's next start: what markup may be
// shown, how it goes into the page and how the page keeps it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "command_fixture.hpp"
#include "commands/first_frame.hpp"

namespace corvalen::desktop::testing {
namespace {

using commands::FirstFrame;
using commands::inject_first_frame;
using commands::markup_is_safe;

TEST(FirstFrameMarkup, OnlyInertProperlyNestedMarkupIsSafe) {
  // These mark the limits of the refusals below. A ">" in text or in a quoted value does not end a
  // tag, and script text inside a comment or a quoted value is inert. Void elements need no end
  // tag, and "/>" closes an element only within SVG. A list item may hold another item when a new
  // list lies between them.
  const std::string_view safe[] = {
      "",
      "plain text > still text",
      R"(<div class="a"><p>One<br>two<img src="/x.png" alt="a > b"></p></div>)",
      R"(<div title='<script>x</script>' data-x="&amp;&quot;"></div>)",
      R"(<svg viewBox="0 0 24 24"><path d="M0 0"/><circle r="2" /></svg>)",
      R"(<svg/><span>after</span>)",
      "<div><!-- a <script> in a comment --></div>",
      R"(<img src="data:image/png;base64,AAAA">)",
      R"(<a href="/channel?id=1&amp;x=2">link</a>)",
      "<ul><li>one<ul><li>nested</li></ul></li></ul>",
      "<table><tbody><tr><td><div>cell</div></td></tr></tbody></table>",
      "<DIV>upper case</div>",
      "<input disabled><hr/>",
      R"(<textarea placeholder="Message #general" rows="1">a &lt;b&gt;</textarea>)",
  };
  for (auto markup : safe) EXPECT_TRUE(markup_is_safe(markup)) << markup;

  // Several entries look harmless but are read differently by a browser. It ignores the slash in
  // "<div/>" and leaves the element open, closes an outer li, button or a when a second one starts
  // inside it, and moves a div out of a table. It also decodes entities and drops tabs in an
  // address before reading its scheme. An img named querySelector would hide the document's method
  // of that name.
  const std::string_view refused[] = {
      // what runs or loads
      "<script>alert(1)</script>",
      "<ScRiPt src=/x.js></script>",
      R"(<iframe src="/"></iframe>)",
      "<object></object>",
      "<embed>",
      R"(<link rel="stylesheet" href="/x.css">)",
      "<meta http-equiv=refresh>",
      "<base href=/>",
      "<style>*{}</style>",
      "<template></template>",
      "<noscript></noscript>",
      "<svg><foreignObject></foreignObject></svg>",
      "<frame>",
      // handlers and scripted addresses
      R"j(<img src=x onerror="alert(1)">)j",
      R"(<div ONCLICK=x></div>)",
      R"(<img name="querySelector">)",
      R"j(<a href="javascript:alert(1)">x</a>)j",
      "<a href=\" JaVa\tScript:alert(1)\">x</a>",
      R"(<a href="jav&#x61;script:x">x</a>)",
      R"(<a href="javascript&colon;x">x</a>)",
      R"j(<div style="background:url(javascript:x)"></div>)j",
      R"(<img src="data:text/html,<b>">)",
      R"(<a href=" data:text/html;base64,AAAA">x</a>)",
      // nesting the wrapper could not contain
      "</div>",
      "<div></span>",
      "<div><span></div></span>",
      "<div>",
      "<p>unclosed",
      "<div/>",
      "<ul><li><div><li></li></div></li></ul>",
      "<button><button></button></button>",
      "<a><a></a></a>",
      "<table><div></div></table>",
      "<tr><td></td></tr>",
      "<svg><div></div></svg>",
      // what the reader would see otherwise than a browser
      "<!DOCTYPE html>",
      "<![CDATA[x]]>",
      "<?xml version=1?>",
      "<!-->",
      "<!--> <script></script> -->",
      "<!-- x --!> <b> -->",
      "<!-- unterminated",
      "a < b",
      "<div",
      R"(<div title="unterminated></div>)",
      "<textarea></div></textarea>",
      "<textarea><b></b></textarea>",
      "<textarea>unterminated",
      "<title></title>",
      "<plaintext>",
      "<body>",
  };
  for (auto markup : refused) EXPECT_FALSE(markup_is_safe(markup)) << markup;
  // The length is given because a view made from the bare literal would stop at the NUL and test
  // only "<div", which is already in the list. The 12 bytes are 4 for "<div", the NUL, ">" and 6
  // for the end tag.
  EXPECT_FALSE(markup_is_safe(std::string_view("<div\0></div>", 12)));
}

FirstFrame frame_with_markup(std::string markup) {
  FirstFrame frame;
  frame.markup = std::move(markup);
  // The style value holds "</style>&" so that the injection test sees how "<", ">" and "&" are
  // escaped.
  frame.look =
      json::parse(R"({"attributes":{"data-theme":"dark"},"styles":{"a":"</style>&"}})").value();
  frame.gate =
      json::parse(
          R"j({"stored":{"k":null},"walked":true,"media":{"(x)":true},"day":"2026-12-16","zone":60})j")
          .value();
  return frame;
}

TEST(FirstFrameInjection, PutsTheDataBeforeTheHeadScriptAndTheMarkupIntoTheRoot) {
  // Holds the two places the injection looks for, the head script and the root element, plus a
  // built-in first frame that must survive.
  const std::string html =
      "<head><script src=\"/first-frame.js\"></script></head>"
      "<body><div id=\"root\"><div data-first-frame=\"0\"></div></div></body>";
  const std::string out = inject_first_frame(html, frame_with_markup("<p>hi</p>"));
  // The data comes first, so it is already in the document when the head script runs. Object keys
  // come out sorted, not in the order they were parsed. The escapes keep text such as "</script>"
  // from ending the data element early. The markup is not part of the JSON; it goes into its own
  // wrapper ahead of the built-in frame.
  EXPECT_EQ(out,
            "<head><script type=\"application/json\" id=\"returning-first-frame\">"
            "{\"gate\":{\"day\":\"2026-12-16\",\"media\":{\"(x)\":true},\"stored\":{\"k\":null},"
            "\"walked\":true,\"zone\":60},\"look\":{\"attributes\":{\"data-theme\":\"dark\"},"
            "\"styles\":{\"a\":\"\\u003c/style\\u003e\\u0026\"}}}</script>"
            "<script src=\"/first-frame.js\"></script></head>"
            "<body><div id=\"root\"><div data-first-frame=\"returning\"><p>hi</p></div>"
            "<div data-first-frame=\"0\"></div></div></body>");

  // Without either place the page is left as built.
  for (std::string_view page : {std::string_view("<script src=\"/first-frame.js\"></script>"),
                                std::string_view("<div id=\"root\"></div>")}) {
    // Each page has just one of the two places, so this also shows that a half injection is not
    // made.
    EXPECT_EQ(inject_first_frame(page, frame_with_markup("<p>hi</p>")), page);
  }
}

// A frame as the page hands it over: drawn from the workspace's name.
std::string frame_json(std::string_view answer, std::string_view markup = "<p>My Workspace</p>") {
  // `answer` is the JSON text of what get_workspace is said to have returned and must parse. The
  // gate here also has the languages, width and height that the injection frame above leaves out.
  json::Value frame = json::Value::object({
      {"markup", markup},
      {"look", json::parse(R"({"attributes":{"data-theme":"dark"},"styles":{}})").value()},
      {"gate",
       json::parse(R"({"stored":{},"walked":false,"media":{},"day":"2026-12-16","zone":-300,)"
                   R"("languages":["en"],"width":1100,"height":720})")
           .value()},
      {"calls",
       json::Value::array({json::Value::object({{"command", "get_workspace"},
                                                {"args", json::Value::object({})},
                                                {"answer", json::parse(answer).value()}})})},
  });
  return json::to_compact(frame);
}

using KeepFirstFrame = CommandTest;

TEST_F(KeepFirstFrame, KeepsACheckedFrameRefusesBadOnesAndForgetsOnNull) {
  const std::string good = frame_json(R"({"id":"w","name":"n","icon":"i"})");
  // Success is answered with null; the effect is seen in the file.
  EXPECT_TRUE(call("keep_first_frame", "{\"frame\":" + good + "}").value().is_null());
  const auto file = state("first-frame.json");
  EXPECT_EQ(json::parse(slurp(file)).value(), json::parse(good).value());
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask leaves out the file type bits, so only the permissions are compared: read and write
  // for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto with = [&](std::string_view pointer_key, std::string_view replacement) {
    // The good frame with one field's text replaced.
    std::string text = good;
    // Matches the compact text exactly and replaces the first hit only. The check below reports a
    // key that no longer matches, so a change in the JSON's spacing or key order cannot turn a bad
    // case into the good frame unnoticed.
    const auto at = text.find(pointer_key);
    EXPECT_NE(at, std::string::npos) << pointer_key;
    text.replace(at, pointer_key.size(), replacement);
    return text;
  };
  // Each entry should break one rule: the frame's own shape, the markup and its size limit,
  // attribute names and values, the types in the gate, or the recorded calls. A known command is
  // not enough, as update_workspace is refused where get_workspace passes. Left-out and extra
  // fields are refused too.
  const std::string bad[] = {
      "5",
      "{}",
      with(R"("markup":"<p>My Workspace</p>")", R"("markup":"<script></script>")"),
      with(R"("markup":"<p>My Workspace</p>")", R"("markup":7)"),
      frame_json("{}", std::string(commands::kMaxFrameMarkup + 1, 'x')),
      with(R"("data-theme")", R"("onload")"),
      with(R"("data-theme")", R"("1bad")"),
      with(R"("data-theme":"dark")", R"("data-theme":1)"),
      with(R"("walked":false)", R"("walked":"no")"),
      with(R"("day":"2026-12-16")", R"("day":"16/12/2026")"),
      with(R"("zone":-300)", R"("zone":"-300")"),
      with(R"("languages":["en"])", R"("languages":"en")"),
      with(R"("width":1100)", R"("width":null)"),
      with(R"("stored":{})", R"("stored":{"k":1})"),
      with(R"("media":{})", R"("media":{"q":"yes"})"),
      with(R"("command":"get_workspace")", R"("command":"update_workspace")"),
      with(R"("command":"get_workspace")", R"("command":"no_such_command")"),
      with(R"("args":{},)", ""),
      with(R"("zone":-300)", R"("zone":-300,"extra":1)"),
      with(R"("command":"get_workspace")", R"("command":"get_workspace","other":1)"),
  };
  for (const auto& frame : bad) {
    EXPECT_FALSE(call("keep_first_frame", "{\"frame\":" + frame + "}").ok) << frame;
    // A refusal must leave the frame kept earlier untouched, neither overwritten nor removed.
    EXPECT_EQ(json::parse(slurp(file)).value(), json::parse(good).value()) << frame;
  }

  json::Value many = json::parse(good).value();
  auto& calls = many.as_object();
  for (auto& [key, value] : calls) {
    if (key != "calls") continue;
    const json::Value one = value.as_array().front();
    // Copies of a call already accepted, one more than the limit, so the number of calls is the
    // only thing wrong.
    value = json::Value(json::Value::Array(commands::kMaxFrameCalls + 1, one));
  }
  EXPECT_FALSE(call_value("keep_first_frame", json::Value::object({{"frame", many}})).ok);

  EXPECT_TRUE(call("keep_first_frame", R"({"frame":null})").value().is_null());
  EXPECT_FALSE(std::filesystem::exists(file));
  // The file is already gone by now, so forgetting twice must succeed as well.
  EXPECT_TRUE(call("keep_first_frame", R"({"frame":null})").ok);
}

}  // namespace
}  // namespace corvalen::desktop::testing
