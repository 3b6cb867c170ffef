// The Japanese (106-key) layout: the character a virtual key gives, with and without Shift.
// TranslateMessage turns key-down messages into characters by it; the display backend picks
// the keys that give the characters a person typed.
#pragma once

#include "user/types.h"

namespace pel::user {

// The character a key gives (Ctrl not held), 0 for none.
inline int Char106(WPARAM vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return shift ? static_cast<int>(vk) : static_cast<int>(vk + 32);
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = "\0!\"#$%&'()";
    return shift ? shifted[vk - '0'] : static_cast<int>(vk);
  }
  if (vk >= 0x60 && vk <= 0x69) return static_cast<int>('0' + vk - 0x60);
  struct Key {
    WPARAM vk;
    char plain, shifted;
  };
  static const Key keys[] = {
      {0x20, ' ', ' '},   {0x0D, '\r', '\r'}, {0x08, '\b', '\b'}, {0x09, '\t', '\t'}, {0x1B, 0x1B, 0x1B},
      {0x6A, '*', '*'},   {0x6B, '+', '+'},   {0x6D, '-', '-'},   {0x6E, '.', '.'},   {0x6F, '/', '/'},
      {0xBA, ':', '*'},   {0xBB, ';', '+'},   {0xBC, ',', '<'},   {0xBD, '-', '='},   {0xBE, '.', '>'},
      {0xBF, '/', '?'},   {0xC0, '@', '`'},   {0xDB, '[', '{'},   {0xDC, '\\', '|'},  {0xDD, ']', '}'},
      {0xDE, '^', '~'},   {0xE2, '\\', '_'}};
  for (const Key& k : keys)
    if (k.vk == vk) return static_cast<unsigned char>(shift ? k.shifted : k.plain);
  return 0;
}

}  // namespace pel::user
