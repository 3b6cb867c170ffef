// A small input-method server for the display tests, speaking XIM on the current display as
// "@server=peltest". It composes as a Japanese input method does, with a fixed dictionary:
// typed romaji become a kana preedit (drawn through the client's preedit callbacks), Space
// converts it, Return commits it, BackSpace takes the last character back, Escape drops the
// composition. Every other key goes back to the client unhandled.
//
//   pel_ximserver <ready-file>   the file is made once the server is announced; the server
//                                runs until the display goes away or it is killed.
#include <xcb/xcb.h>
#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imdkit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Kana are kept as UTF-8, one string a character, so that a preedit change counts characters.
using Chars = std::vector<std::string>;

struct Composition {
  Chars kana;           // the kana typed so far
  std::string pending;  // romaji letters that make no kana yet
  Chars converted;      // the conversion shown, empty while unconverted
  bool started = false;
  size_t shown = 0;  // characters of the preedit the client has now
};

struct Rule {
  const char* romaji;
  const char* kana;
};

// The romaji of the tests' words and their neighbours; longest first where one begins another.
const Rule kRules[] = {
    {"kya", "きゃ"}, {"kyu", "きゅ"}, {"kyo", "きょ"}, {"sha", "しゃ"}, {"shu", "しゅ"}, {"sho", "しょ"},
    {"shi", "し"},   {"chi", "ち"},   {"tsu", "つ"},   {"nn", "ん"},    {"ka", "か"},   {"ki", "き"},
    {"ku", "く"},    {"ke", "け"},    {"ko", "こ"},    {"sa", "さ"},    {"si", "し"},   {"su", "す"},
    {"se", "せ"},    {"so", "そ"},    {"ta", "た"},    {"ti", "ち"},    {"tu", "つ"},   {"te", "て"},
    {"to", "と"},    {"na", "な"},    {"ni", "に"},    {"nu", "ぬ"},    {"ne", "ね"},   {"no", "の"},
    {"ha", "は"},    {"hi", "ひ"},    {"fu", "ふ"},    {"hu", "ふ"},    {"he", "へ"},   {"ho", "ほ"},
    {"ma", "ま"},    {"mi", "み"},    {"mu", "む"},    {"me", "め"},    {"mo", "も"},   {"ya", "や"},
    {"yu", "ゆ"},    {"yo", "よ"},    {"ra", "ら"},    {"ri", "り"},    {"ru", "る"},   {"re", "れ"},
    {"ro", "ろ"},    {"wa", "わ"},    {"wo", "を"},    {"ga", "が"},    {"gi", "ぎ"},   {"gu", "ぐ"},
    {"ge", "げ"},    {"go", "ご"},    {"za", "ざ"},    {"ji", "じ"},    {"zu", "ず"},   {"ze", "ぜ"},
    {"zo", "ぞ"},    {"da", "だ"},    {"de", "で"},    {"do", "ど"},    {"ba", "ば"},   {"bi", "び"},
    {"bu", "ぶ"},    {"be", "べ"},    {"bo", "ぼ"},    {"pa", "ぱ"},    {"pi", "ぴ"},   {"pu", "ぷ"},
    {"pe", "ぺ"},    {"po", "ぽ"},    {"a", "あ"},     {"i", "い"},     {"u", "う"},    {"e", "え"},
    {"o", "お"},
};

// The dictionary: a reading and its one conversion. Other readings convert to themselves.
const Rule kWords[] = {{"きょう", "今日"}, {"かな", "仮名"}, {"かんじ", "漢字"}};

Chars Split(const std::string& utf8) {
  Chars out;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

std::string Join(const Chars& chars) {
  std::string s;
  for (const auto& c : chars) s.append(c);
  return s;
}

// Moves what the pending letters spell into the kana.
void Spell(Composition& c) {
  for (bool more = true; more && !c.pending.empty();) {
    more = false;
    // A doubled consonant is a small tsu; n before a consonant other than y is n.
    if (c.pending.size() >= 2 && c.pending[0] == c.pending[1] && c.pending[0] != 'n' &&
        !strchr("aiueo", c.pending[0])) {
      c.kana.push_back("っ");
      c.pending.erase(0, 1);
      more = true;
      continue;
    }
    if (c.pending.size() >= 2 && c.pending[0] == 'n' && !strchr("aiueoyn", c.pending[1])) {
      c.kana.push_back("ん");
      c.pending.erase(0, 1);
      more = true;
      continue;
    }
    for (const Rule& r : kRules) {
      size_t n = strlen(r.romaji);
      if (c.pending.compare(0, n, r.romaji) == 0 && c.pending.size() >= n) {
        for (auto& ch : Split(r.kana)) c.kana.push_back(ch);
        c.pending.erase(0, n);
        more = true;
        break;
      }
    }
    // Letters no rule can begin are dropped, as a kana mode does with what it cannot spell.
    if (!more && c.pending.size() >= 3) {
      c.pending.erase(0, 1);
      more = true;
    }
  }
}

Chars Shown(const Composition& c) {
  if (!c.converted.empty()) return c.converted;
  Chars s = c.kana;
  for (char letter : c.pending) s.push_back(std::string(1, letter));
  return s;
}

struct Server {
  xcb_connection_t* conn = nullptr;
  xcb_im_t* im = nullptr;
  xcb_keycode_t minKey = 8;
  uint8_t perKey = 0;
  std::vector<xcb_keysym_t> map;

  void ReadKeyboard() {
    const xcb_setup_t* setup = xcb_get_setup(conn);
    minKey = setup->min_keycode;
    auto cookie = xcb_get_keyboard_mapping(conn, setup->min_keycode,
                                           static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(conn, cookie, nullptr);
    if (!reply) return;
    perKey = reply->keysyms_per_keycode;
    xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    map.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    free(reply);
  }

  xcb_keysym_t SymOf(const xcb_key_press_event_t* k) const {
    if (!perKey || k->detail < minKey) return 0;
    size_t at = static_cast<size_t>(k->detail - minKey) * perKey;
    if (at >= map.size()) return 0;
    bool shift = (k->state & XCB_MOD_MASK_SHIFT) != 0;
    xcb_keysym_t s = shift && perKey > 1 && map[at + 1] ? map[at + 1] : map[at];
    return s;
  }

  void Draw(xcb_im_input_context_t* ic, Composition& c) {
    Chars now = Shown(c);
    if (!c.started) {
      if (now.empty()) return;
      xcb_im_preedit_start_callback(im, ic);
      c.started = true;
    }
    std::string text = Join(now);
    size_t ctLength = 0;
    char* ct = text.empty() ? nullptr : xcb_utf8_to_compound_text(text.data(), text.size(), &ctLength);
    std::vector<uint32_t> feedback(now.size(), XCB_XIM_UNDERLINE);
    xcb_im_preedit_draw_fr_t frame{};
    frame.caret = static_cast<uint32_t>(now.size());
    frame.chg_first = 0;
    frame.chg_length = static_cast<uint32_t>(c.shown);
    frame.status = ct ? 0 : 3;  // no string, no feedback
    frame.length_of_preedit_string = static_cast<uint16_t>(ctLength);
    frame.preedit_string = reinterpret_cast<uint8_t*>(ct);
    frame.feedback_array.size = static_cast<uint32_t>(feedback.size());
    frame.feedback_array.items = feedback.data();
    xcb_im_preedit_draw_callback(im, ic, &frame);
    free(ct);
    c.shown = now.size();
  }

  void End(xcb_im_input_context_t* ic, Composition& c) {
    if (c.started) {
      c.kana.clear();
      c.pending.clear();
      c.converted.clear();
      Draw(ic, c);
      xcb_im_preedit_done_callback(im, ic);
    }
    c = Composition{};
  }

  void Commit(xcb_im_input_context_t* ic, const std::string& text) {
    size_t length = 0;
    char* ct = xcb_utf8_to_compound_text(text.data(), text.size(), &length);
    if (!ct) return;
    xcb_im_commit_string(im, ic, XCB_XIM_LOOKUP_CHARS, ct, static_cast<uint32_t>(length), 0);
    free(ct);
  }

  // True when the key was the composition's.
  bool Key(xcb_im_input_context_t* ic, Composition& c, const xcb_key_press_event_t* k) {
    if ((k->response_type & 0x7F) != XCB_KEY_PRESS) return c.started;
    if (k->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)) return false;
    xcb_keysym_t sym = SymOf(k);
    bool composing = !Shown(c).empty();
    if (sym >= 'a' && sym <= 'z') {
      if (!c.converted.empty()) {  // typing on after a conversion commits it first
        std::string done = Join(c.converted);
        End(ic, c);
        Commit(ic, done);
      }
      c.pending += static_cast<char>(sym);
      Spell(c);
      Draw(ic, c);
      return true;
    }
    if (!composing) return false;
    switch (sym) {
      case 0x20: {  // Space: convert
        if (!c.pending.empty() && c.pending == "n") c.kana.push_back("ん");
        c.pending.clear();
        std::string reading = Join(c.kana);
        std::string word = reading;
        for (const Rule& r : kWords)
          if (reading == r.romaji) word = r.kana;
        c.converted = Split(word);
        Draw(ic, c);
        return true;
      }
      case 0xFF0D: case 0xFF8D: {  // Return: commit what is shown
        if (c.converted.empty() && c.pending == "n") c.kana.push_back("ん"), c.pending.clear();
        std::string done = Join(Shown(c));
        End(ic, c);
        Commit(ic, done);
        return true;
      }
      case 0xFF08:  // BackSpace
        if (!c.converted.empty()) c.converted.clear();
        else if (!c.pending.empty()) c.pending.pop_back();
        else if (!c.kana.empty()) c.kana.pop_back();
        if (Shown(c).empty()) End(ic, c);
        else Draw(ic, c);
        return true;
      case 0xFF1B:  // Escape: drop it
        End(ic, c);
        return true;
    }
    return true;  // other keys are swallowed while composing, as an input method does
  }
};

Composition& StateOf(xcb_im_input_context_t* ic) {
  auto* c = static_cast<Composition*>(xcb_im_input_context_get_data(ic));
  if (!c) {
    c = new Composition;
    xcb_im_input_context_set_data(ic, c, [](void* p) { delete static_cast<Composition*>(p); });
  }
  return *c;
}

void OnMessage(xcb_im_t* im, xcb_im_client_t*, xcb_im_input_context_t* ic, const xcb_im_packet_header_fr_t* hdr,
               void*, void* arg, void* user) {
  auto* s = static_cast<Server*>(user);
  if (!ic) return;
  switch (hdr->major_opcode) {
    case XCB_XIM_FORWARD_EVENT: {
      auto* k = static_cast<xcb_key_press_event_t*>(arg);
      if (!s->Key(ic, StateOf(ic), k)) xcb_im_forward_event(im, ic, k);
      break;
    }
    case XCB_XIM_RESET_IC:
      s->End(ic, StateOf(ic));
      break;
  }
}

// Whether the root window lists this server among the display's input methods: clients find it
// there, so only then is it ready.
bool Announced(xcb_connection_t* conn, xcb_window_t root) {
  auto atom = [&](const char* name) {
    auto* r = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
  };
  xcb_atom_t servers = atom("XIM_SERVERS"), self = atom("@server=peltest");
  auto* r = xcb_get_property_reply(conn, xcb_get_property(conn, 0, root, servers, XCB_ATOM_ATOM, 0, 1024), nullptr);
  bool found = false;
  if (r && r->format == 32) {
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
    int n = xcb_get_property_value_length(r) / 4;
    for (int i = 0; i < n; ++i) found = found || atoms[i] == self;
  }
  free(r);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pel_ximserver <ready-file>\n");
    return 2;
  }
  int screenNumber = 0;
  Server s;
  s.conn = xcb_connect(nullptr, &screenNumber);
  if (!s.conn || xcb_connection_has_error(s.conn)) {
    fprintf(stderr, "pel_ximserver: no X display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(s.conn));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  xcb_window_t window = xcb_generate_id(s.conn);
  xcb_create_window(s.conn, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, 0, nullptr);
  s.ReadKeyboard();
  xcb_compound_text_init();
  uint32_t styles[] = {XCB_IM_PreeditCallbacks | XCB_IM_StatusNothing, XCB_IM_PreeditNothing | XCB_IM_StatusNothing};
  xcb_im_styles_t styleList{2, styles};
  char compound[] = "COMPOUND_TEXT";
  char* encodings[] = {compound};
  xcb_im_encodings_t encodingList{1, encodings};
  s.im = xcb_im_create(s.conn, screenNumber, window, "peltest", XCB_IM_ALL_LOCALES, &styleList, nullptr, nullptr,
                       &encodingList, 0, &OnMessage, &s);
  if (!s.im || !xcb_im_open_im(s.im)) {
    fprintf(stderr, "pel_ximserver: the name peltest is taken on this display\n");
    return 1;
  }
  xcb_flush(s.conn);
  bool ready = false;
  for (;;) {
    if (!ready && Announced(s.conn, it.data->root)) {
      ready = true;
      if (FILE* f = fopen(argv[1], "w")) fclose(f);
    }
    xcb_generic_event_t* e = ready ? xcb_wait_for_event(s.conn) : xcb_poll_for_event(s.conn);
    if (!e && xcb_connection_has_error(s.conn)) break;
    if (e) {
      xcb_im_filter_event(s.im, e);
      free(e);
    } else {
      usleep(10000);
    }
    xcb_flush(s.conn);
  }
  xcb_im_close_im(s.im);
  xcb_im_destroy(s.im);
  xcb_disconnect(s.conn);
  return 0;
}
