// The record and choice helpers on two small records, in both reading modes.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "json/argument.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"

namespace kestrune::json {
namespace {

struct Point {
  std::int32_t x = 0;
  std::uint16_t y = 0;
  std::optional<std::string> label;
  double weight = 1;
  friend bool operator==(const Point&, const Point&) = default;
};

Read<Point> point_from_json(const Value& value, Mode mode) {
  Point p;
  auto status = read_record(value, mode, "struct Point", required("x", p.x, read_i32),
                            required("y", p.y, read_u16), optional("label", p.label, read_string),
                            defaulted("weight", p.weight, read_f64));
  if (!status) return std::unexpected(status.error());
  return p;
}

enum class ShapeKind : std::uint8_t { dot, square, circle };
struct Shape {
  ShapeKind kind = ShapeKind::dot;
  std::uint32_t side = 0;
  double radius = 0;
  friend bool operator==(const Shape&, const Shape&) = default;
};

constexpr std::array<std::string_view, 3> kShapeWords{"dot", "square", "circle"};
constexpr std::array<std::string_view, 3> kShapeUnits{"Shape::Dot", "", ""};
constexpr ChoiceForm kShapeForm{"adjacently tagged enum Shape", "kind", "size", kShapeWords,
                                kShapeUnits};

Read<Shape> shape_from_json(const Value& value, Mode mode) {
  Shape shape;
  auto kind = read_choice(value, mode, kShapeForm, [&](std::size_t variant, const Value& size) {
    if (variant == 1) return assign(shape.side, read_u32(size, mode));
    return assign(shape.radius, read_f64(size, mode));
  });
  if (!kind) return std::unexpected(kind.error());
  shape.kind = static_cast<ShapeKind>(*kind);
  return shape;
}

Value parsed(std::string_view text) {
  auto value = parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : Value{};
}

struct Case {
  std::string_view json;
  std::string_view argument;  // refusal as a command argument; empty when it reads
  std::string_view text;      // refusal as file text; empty when the same as argument
};

// Reads the case in both modes; an empty refusal means it reads as `expected`.

template <class T>
void check(const Case& c, Read<T> (*reader)(const Value&, Mode), const T& expected) {
  const Value value = parsed(c.json);
  const std::string_view refusals[] = {c.argument, c.text.empty() ? c.argument : c.text};
  for (Mode mode : {Mode::argument, Mode::text}) {
    const std::string_view refusal = refusals[mode == Mode::text];
    auto read = reader(value, mode);
    if (refusal.empty()) {
      EXPECT_EQ(read, expected) << c.json;
      continue;
    }
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().message, refusal) << c.json;
    EXPECT_EQ(read.error().position.has_value(), mode == Mode::text) << c.json;
  }
}

TEST(JsonReadRecord, ObjectAndArrayForms) {
  const Point plain{3, 4, std::nullopt, 1};
  const Point full{3, 4, "p", 2.5};
  const struct {
    Case c;
    Point expected;
  } cases[] = {
      {{R"({"x": 3, "y": 4})", "", ""}, plain},
      {{R"({"y": 4, "x": 3, "label": null, "note": [1, {"deep": true}]})", "", ""}, plain},
      {{R"({"weight": 2.5, "label": "p", "y": 4, "x": 3})", "", ""}, full},
      {{R"([3, 4, null])", "", ""}, plain},
      {{R"([3, 4, "p", 2.5])", "", ""}, full},
      {{R"({"x": 3})", "missing field `y`", ""}, {}},
      {{R"({})", "missing field `x`", ""}, {}},
      {{R"([3, 4])", "invalid length 2, expected struct Point with 4 elements", ""}, {}},
      {{R"([])", "invalid length 0, expected struct Point with 4 elements", ""}, {}},
      {{R"([3, 4, null, 1, 5])", "invalid length 5, expected fewer elements in array",
        "trailing characters"},
       {}},
      {{R"("p")", R"(invalid type: string "p", expected struct Point)", ""}, {}},
      {{R"(null)", "invalid type: null, expected struct Point", ""}, {}},
      {{R"({"x": 3, "y": 70000})", "invalid value: integer `70000`, expected u16", ""}, {}},
      {{R"({"x": 3.0, "y": 4})", "invalid type: floating point `3.0`, expected i32", ""}, {}},
      // A fault in a present member comes before a missing one, whatever the order.
      {{R"({"y": "4"})", R"(invalid type: string "4", expected u16)", ""}, {}},
      // Argument mode visits names in byte order; text mode in text order.
      {{R"({"y": -1, "x": "a"})", R"(invalid type: string "a", expected i32)",
        "invalid value: integer `-1`, expected u16"},
       {}},
      // A name given twice: the last counts in an argument, a file refuses it.
      {{R"({"x": 1, "x": 3, "y": 4})", "", "duplicate field `x`"}, plain},
      // Uppercase sorts before lowercase: "Z" is visited before "x" as an argument.
      {{R"({"x": 3, "y": 4, "label": 5, "Z": 1})", "invalid type: integer `5`, expected a string",
        ""},
       {}},
  };
  for (const auto& [c, expected] : cases) check(c, point_from_json, expected);
}

// GCC 12 sees an overlapping copy inside std::string's replace where none can be (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(JsonReadRecord, LargeObjectsKeepMapOrderAsArguments) {
  // More members than the reader orders without allocating.
  std::string text = R"({"y": "late", "x": 1)";
  for (int i = 0; i < 20; ++i) text += R"(, "m)" + std::to_string(10 + i) + R"(": 0)";
  text += R"(, "x": 3, "label": 5})";
  auto argument = point_from_json(parsed(text), Mode::argument);
  ASSERT_FALSE(argument);
  EXPECT_EQ(argument.error().message, "invalid type: integer `5`, expected a string");
  auto in_text = point_from_json(parsed(text), Mode::text);
  ASSERT_FALSE(in_text);
  EXPECT_EQ(in_text.error().message, R"(invalid type: string "late", expected u16)");

  text.replace(text.find(R"("late")"), 6, "4");
  text.replace(text.find(R"("label": 5)"), 10, R"("label": "p")");
  EXPECT_EQ(point_from_json(parsed(text), Mode::argument), (Point{3, 4, "p", 1}));
}
#pragma GCC diagnostic pop

TEST(JsonReadChoice, TagAndContentInEitherOrder) {
  const Shape dot{};
  const Shape square{ShapeKind::square, 5, 0};
  const Shape circle{ShapeKind::circle, 0, 1.5};
  const struct {
    Case c;
    Shape expected;
  } cases[] = {
      {{R"({"kind": "dot"})", "", ""}, dot},
      {{R"({"kind": "dot", "size": null})", "", ""}, dot},
      {{R"({"kind": {"square": null}, "size": 5})", "", ""}, square},
      {{R"({"size": 5, "kind": "square", "other": 1})", "", ""}, square},
      {{R"({"size": 1.5, "kind": "circle"})", "", ""}, circle},
      {{R"(["circle", 1.5])", "", ""}, circle},
      {{R"(["dot", null])", "", ""}, dot},
      {{R"({"kind": "square"})", "missing field `size`", ""}, {}},
      {{R"({"size": 5})", "missing field `kind`", ""}, {}},
      {{R"({})", "missing field `kind`", ""}, {}},
      {{R"({"kind": "dot", "size": 5})",
        "invalid type: integer `5`, expected unit variant Shape::Dot", ""},
       {}},
      // The size is held until the kind is known, then read for that kind.
      {{R"({"size": 1.5, "kind": "square"})", "invalid type: floating point `1.5`, expected u32",
        ""},
       {}},
      {{R"({"kind": "cube", "size": 1})",
        "unknown variant `cube`, expected one of `dot`, `square`, `circle`", ""},
       {}},
      {{R"({"kind": 1, "size": 1})", "invalid type: integer `1`, expected string or map",
        "expected value"},
       {}},
      {{R"(["dot"])", "invalid length 1, expected adjacently tagged enum Shape", ""}, {}},
      {{R"([])", "invalid length 0, expected adjacently tagged enum Shape", ""}, {}},
      {{R"(["square", 5, 6])", "invalid length 3, expected fewer elements in array",
        "trailing characters"},
       {}},
      {{R"(5)", "invalid type: integer `5`, expected adjacently tagged enum Shape", ""}, {}},
      {{R"({"kind": "dot", "kind": "dot"})", "", "duplicate field `kind`"}, dot},
      {{R"({"size": 2, "size": 3, "kind": "square"})", "", "duplicate field `size`"},
       {ShapeKind::square, 3, 0}},
  };
  for (const auto& [c, expected] : cases) check(c, shape_from_json, expected);
}

TEST(JsonReadRecord, TextPositionsNameWhereReadingStopped) {
  const struct {
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {"{\"x\": 1,\n \"x\": 2}", "duplicate field `x` at line 2 column 4"},
      {"\n  {\"x\": 1}", "missing field `y` at line 2 column 10"},
      {"[1, 2, null, 1.0, 7]", "trailing characters at line 1 column 19"},
      {"{\"x\": 1, \"y\": true}", "invalid type: boolean `true`, expected u16 at line 1 column 18"},
  };
  for (const auto& c : cases) {
    auto read = read_text(c.json, point_from_json);
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().text(), c.error);
  }
}

TEST(JsonArgument, TakesOneMemberOfTheCallArguments) {
  const Value arguments = parsed(R"({"p": {"x": 1, "y": 2}, "q": {"x": 1}, "p2": 1, "p2": 2})");
  EXPECT_EQ(read_argument(arguments, "plot", "p", point_from_json), (Point{1, 2, {}, 1}));
  EXPECT_EQ(read_argument(arguments, "plot", "q", point_from_json).error(),
            "invalid args `q` for command `plot`: missing field `y`");
  EXPECT_EQ(read_argument(arguments, "plot", "r", point_from_json).error(),
            "invalid args `r` for command `plot`: command plot missing required key r");
  EXPECT_EQ(read_argument(parsed("[1]"), "plot", "p", point_from_json).error(),
            "invalid args `p` for command `plot`: command plot missing required key p");
  EXPECT_EQ(read_argument(arguments, "plot", "p2", read_u32), 2u);
}

}  // namespace
}  // namespace kestrune::json
