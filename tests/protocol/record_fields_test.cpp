// The field table itself: its fields cover the record in order, leaving
// exactly the unnamed stretches a unit keeps to itself; each field's rule
// suits its encoding; and no two codes share a value.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "protocol/record_fields.h"

namespace {

TEST(RecordFields, FieldsTileTheRecordInOrderAroundTheUnnamedBytes) {
  const std::vector<std::pair<std::size_t, std::size_t>> unnamed = {{90, 154}, {163, 173}, {187, 191}};
  std::vector<std::pair<std::size_t, std::size_t>> gaps;
  std::size_t end = 0;
  for (const rec::Field* f : rec::kAllFields) {
    ASSERT_GE(f->offset, end) << f->name << " overlaps the field before it";
    if (f->offset > end) gaps.emplace_back(end, f->offset);
    end = f->offset + f->width;
    EXPECT_EQ(rec::FindField(f->name), f) << f->name;  // found, and no other field has its name
  }
  if (end < rec::kRecordSize) gaps.emplace_back(end, rec::kRecordSize);
  EXPECT_LE(end, rec::kRecordSize);
  EXPECT_EQ(gaps, unnamed);
  EXPECT_EQ(rec::FindField("firmware"), nullptr);
}

// The encodings a value under each rule can be written with.
bool RuleSuitsKind(rec::Rule rule, rec::FieldKind kind) {
  using K = rec::FieldKind;
  switch (rule) {
    case rec::Rule::ReadOnly: return true;
    case rec::Rule::Number: return kind == K::Word;
    case rec::Rule::Code:
    case rec::Rule::HexByte: return kind == K::Code;
    case rec::Rule::Flag: return kind == K::Flag || kind == K::InvertedFlag;
    case rec::Rule::LocalAddress:
    case rec::Rule::Mask:
    case rec::Rule::Address: return kind == K::Ipv4;
    case rec::Rule::TriggerCode: return kind == K::Bytes;
    case rec::Rule::Text:
    case rec::Rule::Password: return kind == K::Text;
  }
  return false;
}

// The width of each fixed-size encoding (0 = any).
std::size_t WidthOf(rec::FieldKind kind) {
  switch (kind) {
    case rec::FieldKind::Tag: return 4;
    case rec::FieldKind::Mac: return 6;
    case rec::FieldKind::Code:
    case rec::FieldKind::Flag:
    case rec::FieldKind::InvertedFlag: return 1;
    case rec::FieldKind::Word: return 2;
    case rec::FieldKind::Ipv4: return 4;
    case rec::FieldKind::Bytes: return 3;
    case rec::FieldKind::Text: return 0;
  }
  return 0;
}

TEST(RecordFields, EachRuleSuitsItsFieldsEncoding) {
  for (const rec::Field* f : rec::kAllFields) {
    if (const std::size_t width = WidthOf(f->kind)) {
      EXPECT_EQ(f->width, width) << f->name;
    }
    EXPECT_TRUE(RuleSuitsKind(f->rule, f->kind)) << f->name;
    EXPECT_EQ(f->rule == rec::Rule::Code, !f->codes.empty()) << f->name;
    if (f->rule == rec::Rule::Number) {
      EXPECT_LE(f->range.low, f->range.high) << f->name;
      EXPECT_LT(f->range.high, 1u << (8 * f->width)) << f->name;
    }
  }
}

// Names and aliases are checked where `ln48r` reads them (tests/cli).
TEST(RecordFields, EveryCodeHasAValueOfItsOwn) {
  for (const rec::Field* f : rec::kAllFields)
    for (const rec::Code& c : f->codes) EXPECT_EQ(rec::FindCode(*f, c.value), &c) << f->name << " " << c.name;
}

}  // namespace
