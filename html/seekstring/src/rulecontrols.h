// The check boxes of the rule dialog (dialog 129) and the bits of the rule word each stands for.
#pragma once

#include <vector>

#include "seekstring/rule.h"

namespace seekstring {

struct RuleControl {
  int id;
  DWORD bits;
};

inline constexpr RuleControl kRuleControls[] = {
    {1001, 0x8},        {1002, 0x4 | 0x10}, {1004, 0x20},      {1005, 0x2000},     {1006, 0x4000},
    {1007, 0x40000},    {1008, 0x1000},     {1009, 0x10000},   {1010, 0x8000},     {1011, 0x40000000},
    {1012, 0x80000000}, {1013, 0x40},       {1014, 0x80},      {1015, 0x100},      {1016, 0x200},
    {1017, 0x400},      {1018, 0x80000 | 0x100000},            {1019, 0x200000},   {1020, 0x1000000},
    {1021, 0x20000},    {1022, 0x400000},   {1023, 0x800000},
};

// The rule word of the ticked controls (the rule dialog's module has it without the library).
inline DWORD RuleWordOf(const std::vector<int>& ticked) {
  DWORD rule = 0x801;
  for (const RuleControl& c : kRuleControls)
    for (int id : ticked)
      if (id == c.id) rule |= c.bits;
  return rule;
}

}  // namespace seekstring
