/*
 * Runs the scripts of web pages on a Duktape heap and gives them a browser object model that a
 * host callback answers. The host opens the engine, enters its windows, frames, forms and images
 * into tables, then runs programs or event handlers by window and frame id. Each frame has a
 * thread with its own globals, built at its first run from the model script. Reading, setting or
 * calling something on a model object becomes a numeric kind and id that go through the native
 * functions to the callback, and named outputs come back. Names and collections are looked up in
 * the tables. Text is Shift-JIS on the host's side and UTF-8 in the engine, so it is converted at
 * each crossing.
 */
#include "scriptkit/pagescript.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "duktape.h"
#include "heap.h"
#include "win32/codepage.h"

namespace {

// The limits of a page engine, 5 seconds and 16 MiB, against the 1 second and 8 MiB a Heap starts
// with. The constructor sets them and SetLimits falls back to them.
constexpr long kPageTimeMs = 5000;
constexpr size_t kPageMemory = 16u << 20;

// Page texts are Shift-JIS; the engine's strings are UTF-8. A text that does not convert
// passes as it is.
std::string Convert(UINT from, UINT to, const char* text) {
  // Null must be caught here: the fallbacks below build a string from text itself.
  if (!text || !*text) return {};
  // The length of -1 makes the call read up to the terminator and count it: "abc" gives n = 4. A
  // result of 0 means failure, so the text goes back unconverted.
  int n = MultiByteToWideChar(from, 0, text, -1, nullptr, 0);
  if (n <= 0) return text;
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(from, 0, text, -1, wide.data(), n);
  // The first call only measures, in bytes of the target encoding; one UTF-16 unit can need
  // several, so n cannot serve as the size.
  int m = WideCharToMultiByte(to, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (m <= 0) return text;
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(to, 0, wide.c_str(), -1, out.data(), m, nullptr, nullptr);
  // m includes the terminating zero. Without the cut, "abc" would become a string of four
  // characters and would no longer compare equal to a registered name.
  out.resize(static_cast<size_t>(m - 1));
  return out;
}

// Both directions take a C string, so a text ends at its first zero byte.
std::string ToEngine(const char* text) { return Convert(932, CP_UTF8, text); }
std::string FromEngine(const char* text) { return Convert(CP_UTF8, 932, text); }

// The object model. Per kind: p = properties {name: [reading id, writing id or 0, type]}, m =
// methods {name: [id, input names, output name, type]}; type s text, i integer, b truth value.
// The argument name of a property is its own name.
const char kModel[] = R"JS(
(function (g, W, F) {
var K = {
  1: { p: {}, m: { escape: [3, ['strString'], 'strResult', 's'], unescape: [4, ['strString'], 'strResult', 's'] } },
  53: { p: { appCodeName: [54, 0, 's'], appName: [56, 0, 's'], appVersion: [58, 0, 's'], userAgent: [60, 0, 's'] },
        m: { javaEnabled: [62, [], 'javaEnabled', 'b'] } },
  94: { p: { defaultStatus: [97, 98, 's'], status: [99, 100, 's'], name: [103, 104, 's'], closed: [105, 0, 'b'] },
        m: { alert: [129, ['strMessage']], confirm: [130, ['strMessage'], 'iStatus', 'b'],
             prompt: [131, ['strMessage', 'strFirstString'], '*prompt'],
             setTimeout: [132, ['strExpression', 'nMsec'], 'nID', 'i'], clearTimeout: [133, ['nID']],
             open: [134, ['strURL', 'strName', 'strFeatures', 'bFeaturesFlag'], '*open'],
             close: [135, [], 'iStatus', 'b'], scroll: [136, ['iX', 'iY']], blur: [137, []], focus: [138, []] } },
  160: { p: { length: [161, 0, 'i'] }, m: {} },
  172: { p: { alinkColor: [173, 174, 's'], bgColor: [175, 176, 's'], fgColor: [177, 178, 's'], lastModified: [179, 0, 's'],
              linkColor: [181, 182, 's'], location: [183, 184, 's'], title: [185, 0, 's'], vlinkColor: [187, 188, 's'],
              URL: [191, 192, 's'], cookie: [193, 194, 's'] },
         m: { write: [197, ['strString'], '*write'], writeln: [198, ['strString'], '*write'],
              open: [199, ['strMimeType'], 'iStatus', 'b'], close: [200, [], 'iStatus', 'b'], clear: [201, []] } },
  443: { p: { length: [444, 0, 'i'] }, m: { back: [452, []], forward: [453, []], go: [454, ['strPage']] } },
  455: { p: { hash: [456, 457, 's'], host: [458, 459, 's'], hostname: [460, 461, 's'], href: [462, 463, 's'],
              pathname: [464, 465, 's'], port: [466, 467, 's'], protocol: [468, 469, 's'], search: [470, 471, 's'],
              target: [472, 473, 's'] },
         m: { reload: [474, ['iReloadType']], replace: [475, ['strURL']] } }
};
// Form controls: the kind by the control's type name; ids are the kind plus an offset.
function controlKind(type) {
  switch (String(type).toLowerCase()) {
    case 'button': return 307; case 'submit': case 'image': return 317; case 'reset': return 327;
    case 'text': return 346; case 'password': return 358; case 'textarea': return 370;
    case 'checkbox': return 382; case 'radio': return 398;
    case 'select-one': case 'select-multiple': return 414;
  }
  return 300;
}
[300, 307, 317, 327, 346, 358, 370, 382, 398].forEach(function (k) {
  var p = { type: [k + 1, 0, 's'], name: [k + 3, k + 4, 's'], value: [k + 5, k + 6, 's'] }, m = {};
  if (k == 346 || k == 358 || k == 370) {
    p.defaultValue = [k + 7, k + 8, 's'];
    m = { blur: [k + 9, []], focus: [k + 10, []], select: [k + 11, []] };
  } else if (k == 382 || k == 398) {
    p.defaultChecked = [k + 7, k + 8, 'b']; p.checked = [k + 9, k + 10, 'b'];
    if (k == 398) p.length = [k + 11, 0, 'i'];
    m = { blur: [k + 13, []], focus: [k + 14, []], click: [k + 15, []] };
  } else if (k != 300) {
    m = { blur: [k + 7, []], click: [k + 8, []], focus: [k + 9, []] };
  }
  K[k] = { p: p, m: m };
});
K[414] = { p: { length: [415, 0, 'i'], type: [417, 0, 's'], name: [419, 420, 's'], selectedIndex: [421, 422, 'i'] },
           m: { blur: [423, []], focus: [424, []] } };
K[425] = { p: { length: [426, 0, 'i'], selectedIndex: [428, 429, 'i'] }, m: {} };
K[430] = { p: { defaultSelected: [431, 432, 'b'], selected: [433, 434, 'b'], index: [435, 436, 'i'], value: [437, 438, 's'],
                text: [439, 440, 's'] }, m: {} };
K[279] = { p: { length: [280, 0, 'i'] }, m: {} };
K[297] = { p: { length: [298, 0, 'i'] }, m: {} };
K[282] = { p: { length: [283, 0, 'i'], action: [285, 286, 's'], encoding: [287, 288, 's'], method: [289, 290, 's'],
                name: [291, 292, 's'], target: [293, 294, 's'] }, m: { reset: [295, []], submit: [296, []] } };
K[207] = { p: { length: [208, 0, 'i'] }, m: {} };
K[276] = { p: { length: [277, 0, 'i'] }, m: {} };
K[248] = { p: { length: [249, 0, 'i'] }, m: {} };
K[210] = { p: {}, m: {} };
['hash', 'host', 'hostname', 'href', 'pathname', 'port', 'protocol', 'search', 'target'].forEach(function (n, i) {
  K[210].p[n] = [211 + 2 * i, 212 + 2 * i, 's'];
});
K[251] = { p: { border: [252, 0, 'i'], complete: [254, 0, 'b'], height: [256, 0, 'i'], hspace: [258, 0, 'i'],
                lowsrc: [260, 261, 's'], name: [262, 263, 's'], src: [264, 265, 's'], vspace: [266, 0, 'i'],
                width: [268, 0, 'i'] }, m: {} };
var call = __call, kids = __frames, up = __parent, opener = __opener, reg = __registered;
function isIndex(n) { return /^[0-9]+$/.test(n); }
// A collection: its length from the control, its members by index or by name.
function collection(k, w, f, ix, member) {
  return object(k, w, f, function (n) {
    if (n.charAt(0) == '=') return undefined;
    return member(n);
  }, ix);
}
function optionObject(w, f, fi, ei, j) { return object(430, w, f, null, { iFormNo: fi, iElementNo: ei, iOptionNo: j }); }
function control(w, f, fi, ei, e) {
  var ix = { iFormNo: fi, iElementNo: ei };
  if (controlKind(e.type) != 414) return object(controlKind(e.type), w, f, null, ix);
  // options[j] = new Option(...) sets option j; options[j] = null removes it.
  function assign(j, v) {
    var inp = { iFormNo: fi, iElementNo: ei, iOptionNo: j };
    if (v === null || v === undefined) { call(414, 442, w, f, inp); return true; }
    inp.strOptionText = String(v.text === undefined ? '' : v.text);
    inp.strOptionValue = String(v.value === undefined ? '' : v.value);
    inp.iDefaultChecked = v.defaultSelected ? 1 : 0;
    inp.iSelected = v.selected ? 1 : 0;
    call(414, 441, w, f, inp);
    return true;
  }
  function member(n, v) {
    if (n.charAt(0) == '=') return isIndex(n.substring(1)) ? assign(+n.substring(1), v) : undefined;
    return isIndex(n) ? optionObject(w, f, fi, ei, +n) : undefined;
  }
  return object(414, w, f, function (n, t, v) {
    if (n == 'options') return object(425, w, f, function (m, u, x) { return member(m, x); }, ix);
    return member(n, v);
  }, ix);
}
function byName(list, n, make) {
  var found = [];
  for (var i = 0; i < list.length; i++) if (list[i].name == n) found.push(make(i));
  return found.length == 0 ? undefined : found.length == 1 ? found[0] : found;
}
function form(w, f, fi) {
  var r = reg(w, f).forms[fi] || { elements: [] };
  function element(n) {
    if (isIndex(n)) return +n < r.elements.length ? control(w, f, fi, +n, r.elements[+n]) : undefined;
    return byName(r.elements, n, function (i) { return control(w, f, fi, i, r.elements[i]); });
  }
  return object(282, w, f, function (n) {
    if (n == 'elements') return collection(297, w, f, { iFormNo: fi }, element);
    if (n.charAt(0) == '=') return undefined;
    return element(n);
  }, { iFormNo: fi });
}
function documentObject(w, f) {
  return object(172, w, f, function (n) {
    if (n.charAt(0) == '=') return undefined;
    var r = reg(w, f);
    switch (n) {
      case 'forms': return collection(279, w, f, undefined, function (m) {
        if (isIndex(m)) return +m < r.forms.length ? form(w, f, +m) : undefined;
        return byName(r.forms, m, function (i) { return form(w, f, i); });
      });
      case 'links': return collection(207, w, f, undefined, function (m) {
        if (!isIndex(m)) return undefined;
        return object(210, w, f, function (x) {
          if (x == 'toString' || x == 'valueOf') return function () { return read({ k: 210, w: w, f: f, ix: { iLinkNo: +m } }, 'href', K[210].p.href); };
        }, { iLinkNo: +m });
      });
      case 'anchors': return collection(276, w, f, undefined, function () { return undefined; });
      case 'images': return collection(248, w, f, undefined, function (m) {
        if (isIndex(m)) return object(251, w, f, null, { iImageNo: +m });
        return byName(r.images, m, function (i) { return object(251, w, f, null, { iImageNo: i }); });
      });
    }
    var named = byName(r.forms, n, function (i) { return form(w, f, i); });
    if (named !== undefined) return named;
    return byName(r.images, n, function (i) { return object(251, w, f, null, { iImageNo: i }); });
  });
}
g.Option = function (text, value, defaultSelected, selected) {
  this.text = text; this.value = value; this.defaultSelected = !!defaultSelected; this.selected = !!selected;
};
var fns = {}, fnSeq = 0;
g.__runTimer = function (n) { var f = fns[n]; delete fns[n]; if (typeof f == 'function') f(); };
function typed(v, t) {
  if (v === undefined) return undefined;
  if (t == 'b') return !!v;
  if (t == 'i') return typeof v == 'number' ? v : parseInt(v, 10);
  return typeof v == 'string' ? v : String(v);
}
function withIx(o, inp) { if (o.ix) for (var n in o.ix) inp[n] = o.ix[n]; return inp; }
function read(o, name, e) { return typed(call(o.k, e[0], o.w, o.f, withIx(o, {}))[name], e[2]); }
function write(o, name, e, v) {
  if (!e[1]) return;
  var inp = {}; inp[name] = e[2] == 's' ? String(v) : (typeof v == 'boolean' ? (v ? 1 : 0) : +v);
  call(o.k, e[1], o.w, o.f, withIx(o, inp));
}
function method(o, name, e) {
  return function () {
    var inp = {}, a = arguments;
    if (e[2] == '*write') { var s = ''; for (var j = 0; j < a.length; j++) s += String(a[j]); inp.strString = s; }
    else for (var i = 0; i < e[1].length && i < a.length; i++) {
      var v = a[i];
      if (typeof v == 'function' && e[0] == 132) { fns[++fnSeq] = v; v = '__runTimer(' + fnSeq + ')'; }
      if (v !== undefined && v !== null) inp[e[1][i]] = typeof v == 'number' ? v : (typeof v == 'boolean' ? (v ? 1 : 0) : String(v));
    }
    if (e[0] == 134) inp.bFeaturesFlag = a.length >= 3 ? 1 : 0;
    var r = call(o.k, e[0], o.w, o.f, withIx(o, inp));
    if (e[2] == '*prompt') return r.iStatus ? typed(r.strString, 's') : null;
    if (e[2] == '*open') return r.iStatus ? win(r.iNewWindowID, -1) : null;
    return e[2] ? typed(r[e[2]], e[3]) : undefined;
  };
}
function object(k, w, f, extra, ix) {
  var t = { k: k, w: w, f: f, ix: ix }, own = {};
  return new Proxy(own, {
    get: function (x, name) {
      if (typeof name == 'number') name = String(name);
      if (typeof name != 'string') return own[name];
      if (extra) { var v = extra(name, t); if (v !== undefined) return v; }
      var e = K[k].p[name];
      if (e) return read(t, name, e);
      e = K[k].m[name];
      if (e) return method(t, name, e);
      return own[name];
    },
    set: function (x, name, v) {
      if (typeof name == 'number') name = String(name);
      if (typeof name == 'string') {
        if (extra && extra('=' + name, t, v) !== undefined) return true;
        var e = K[k].p[name];
        if (e) { write(t, name, e, v); return true; }
      }
      own[name] = v;
      return true;
    }
  });
}
var windows = {};
function win(w, f) {
  if (w === undefined || w === null || w === 0) return null;
  var key = w + ':' + f;
  if (!windows[key]) windows[key] = object(94, w, f, function (name, t, v) {
    switch (name) {
      case 'window': case 'self': return win(t.w, t.f);
      case 'top': return win(t.w, -1);
      case 'parent': return win(t.w, t.f < 0 ? -1 : up(t.w, t.f));
      case 'opener': return t.f < 0 ? win(opener(t.w), -1) : null;
      case 'document': return documentObject(t.w, t.f);
      case 'history': return object(443, t.w, t.f);
      case 'navigator': return nav;
      case 'frames': return frames(t.w, t.f);
      case 'length': return frames(t.w, t.f).length;
      case 'location': return object(455, t.w, t.f, function (n) {
        // As text the location is the window's address.
        if (n == 'toString' || n == 'valueOf') return function () { return read(t, 'location', [95, 0, 's']); };
      });
      case '=location': write(t, 'location', [0, 96, 's'], v); return true;
    }
    var kid = kids(t.w, t.f, name);
    return kid === undefined ? undefined : win(t.w, kid);
  });
  return windows[key];
}
function frames(w, f) {
  return object(160, w, f, function (name) {
    if (name.charAt(0) == '=') return undefined;
    var kid = kids(w, f, name);
    return kid === undefined ? undefined : win(w, kid);
  });
}
var nav = object(53, W, -1);
var self = win(W, F), G = object(1, W, F);
['escape', 'unescape'].forEach(function (n) { g[n] = G[n]; });
['window', 'self', 'top', 'parent', 'opener', 'document', 'history', 'navigator', 'frames', 'location', 'length']
  .concat(Object.keys(K[94].p)).forEach(function (n) {
    Object.defineProperty(g, n, { get: function () { return self[n]; }, set: function (v) { self[n] = v; }, configurable: false });
  });
Object.keys(K[94].m).forEach(function (n) { g[n] = self[n]; });
})
)JS";

// The place of a child frame: its index under the parent, its name as the host gave it, and the
// parent's frame id. A parent of -1 is the window itself, the id the model uses for a top-level
// page.
struct FrameEntry {
  LONG index;
  std::string name;
  LONG parent;
};

// A form as lookups see it. The position of an element is the number sent to the callback as
// iElementNo. A position that was skipped holds two empty strings, and the model treats an empty
// type as kind 300.
struct FormEntry {
  std::string name;
  std::vector<std::pair<std::string, std::string>> elements;  // type name, NAME
};

// What a frame's page registered.
struct PageEntry {
  // Positions are the form and image numbers that the model sends as iFormNo and iImageNo, so
  // entries must not be removed or reordered singly.
  std::vector<FormEntry> forms;
  std::vector<std::string> images;
};

}  // namespace

// ---- argument lists

const CArgList::Entry* CArgList::Find(const char* name) const {
  if (!name) return nullptr;
  // Searched from the back, so the entry added last wins: after adding x = 1 and x = 2, a search
  // for x finds 2. The pointer returned is good only until the next Add, which may move the
  // entries.
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

// A null name is stored as an empty one, and a null text likewise, so that no std::string is built
// from a null pointer.
void CArgList::Add(const char* name, LONG value) { m_entries.push_back({name ? name : "", false, value, {}}); }
void CArgList::Add(const char* name, const char* text) {
  m_entries.push_back({name ? name : "", true, 0, text ? text : ""});
}

// Reads an entry as a number whichever way it was added. Text is parsed as decimal up to the first
// character that does not fit: "12px" gives 12, "abc" gives 0. A missing name also stores 0, so
// only the return value tells the two apart.
bool CArgList::FindName(const char* name, LONG* value) const {
  const Entry* e = Find(name);
  if (value) *value = !e ? 0 : e->isText ? static_cast<LONG>(std::strtol(e->text.c_str(), nullptr, 10)) : e->value;
  return e != nullptr;
}

// The same for text: a number entry 7 reads as "7". The output is overwritten even when the name
// is missing, then with an empty string.
bool CArgList::FindName(const char* name, std::string* text) const {
  const Entry* e = Find(name);
  if (text) *text = !e ? std::string() : e->isText ? e->text : std::to_string(e->value);
  return e != nullptr;
}

// ---- the engine

struct CJavaScript::Impl {
  // Handed back to the callback untouched on each call.
  void* context = nullptr;
  PageScriptCallback callback = nullptr;
  // Lives inside Impl, so DestroyHeap must run before Impl is deleted.
  scriptkit::Heap heap;
  // True from a successful Open to Close. FrameContext and Drop test it before they touch
  // heap.duk.
  bool open = false;
  std::map<std::pair<LONG, LONG>, FrameEntry> frames;  // (window, frame) -> place
  // Window id to the id of the window that opened it; 0 stands for no opener.
  std::map<LONG, LONG> openers;
  std::map<std::pair<LONG, LONG>, PageEntry> pages;
  // The argument lists of the native calls under way. The engine leaves a native by a long jump
  // when the script it runs fails (a getter past the time limit, memory running out): lists on
  // the native's stack would never be freed, so the engine holds them.
  struct CallLists {
    // in carries the script's arguments to the callback, out is what the callback fills.
    CArgList in, out;
  };
  // Held by pointer because a nested native call may grow the vector while an outer call still
  // uses references to its own lists; the lists themselves must not move.
  std::vector<std::unique_ptr<CallLists>> callLists;

  // Finds the engine from inside a native function, which gets only a duk_context. The threads of
  // all frames share one heap, and the heap's user data is the Heap struct whose owner the
  // constructor set.
  static CJavaScript* Engine(duk_context* duk) {
    duk_memory_functions funcs;
    duk_get_memory_functions(duk, &funcs);
    return static_cast<CJavaScript*>(static_cast<scriptkit::Heap*>(funcs.udata)->owner);
  }
  // Converts an argument in place on the stack, so the slot holds a number afterwards. Fractions
  // are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  static LONG Long(duk_context* duk, duk_idx_t i) {
    double d = duk_to_number(duk, i);
    // NaN is the one value not equal to itself. NaN and values outside the 32-bit range become 0,
    // since casting them to an integer would be undefined: 4294967295 gives 0.
    if (!(d == d) || d > 2147483647.0 || d < -2147483648.0) return 0;
    return static_cast<LONG>(d);
  }

  // __call(kind, id, window, frame, inputs): the outputs as an object.
  static duk_ret_t NativeCall(duk_context* duk) {
    CJavaScript* engine = Engine(duk);
    Impl* p = engine->m_p;
    // Read before anything is held: a number conversion may run the script's valueOf.
    const LONG kind = Long(duk, 0), id = Long(duk, 1), window = Long(duk, 2), frame = Long(duk, 3);
    // Calls can nest when the callback runs another script, so the length on entry is kept, and
    // the cut at the end returns to it instead of emptying the vector.
    const size_t depth = p->callLists.size();
    p->callLists.push_back(std::make_unique<CallLists>());
    CArgList& in = p->callLists.back()->in;
    CArgList& out = p->callLists.back()->out;
    if (duk_is_object(duk, 4)) {
      // Only the object's own properties are arguments; inherited ones would otherwise reach the
      // host as inputs.
      duk_enum(duk, 4, DUK_ENUM_OWN_PROPERTIES_ONLY);
      // Each step pushes the key and then the value, so the key is at -2 and the value at -1. Both
      // must be popped before the next step, which expects the enumerator on top.
      while (duk_next(duk, -1, 1)) {
        const std::string name = duk_to_string(duk, -2);
        // The model has already turned truth values into 1 or 0, so they arrive here as numbers.
        // Everything that is not a number goes to the host as Shift-JIS text.
        if (duk_is_number(duk, -1)) in.Add(name.c_str(), Long(duk, -1));
        else in.Add(name.c_str(), FromEngine(duk_safe_to_string(duk, -1)).c_str());
        duk_pop_2(duk);
      }
      // Removes the enumerator; duk_next pushes nothing when it reaches the end.
      duk_pop(duk);
    }
    // Reading document.title, for example, arrives as kind 172, id 185, and the model then takes
    // the output named title. A confirm call is kind 94, id 130, with strMessage as input and
    // iStatus read back as a truth value.
    LONG status = engine->Call(window, frame, kind, id, &in, &out);
    duk_push_object(duk);
    for (const auto& e : out.Entries()) {
      if (e.isText) duk_push_string(duk, ToEngine(e.text.c_str()).c_str());
      else duk_push_int(duk, e.value);
      duk_put_prop_string(duk, -2, e.name.c_str());
    }
    // The callback's return value joins the outputs last, so an output entry with the same name
    // cannot replace it.
    duk_push_int(duk, status);
    duk_put_prop_string(duk, -2, "$status");
    p->callLists.resize(depth);  // ours, and any a nested call left by a long jump
    return 1;
  }

  // __frames(window, frame, name or index): the child frame's id, undefined when none.
  static duk_ret_t NativeFrames(duk_context* duk) {
    Impl* p = Engine(duk)->m_p;
    const LONG w = Long(duk, 0), f = Long(duk, 1);
    // The model turns property names into strings, so frames[1] arrives as "1" and a leading digit
    // marks an index. An empty string is no index: its first character is the terminator.
    const bool byIndex = duk_is_number(duk, 2) || (duk_is_string(duk, 2) && *duk_get_string(duk, 2) >= '0' &&
                                                    *duk_get_string(duk, 2) <= '9');
    // Converted back to Shift-JIS because the names in the table are stored as the host passed
    // them.
    const std::string name = duk_is_string(duk, 2) ? FromEngine(duk_get_string(duk, 2)) : std::string();
    const LONG index = byIndex ? Long(duk, 2) : -1;
    for (const auto& [key, e] : p->frames) {
      // Only direct children count: same window, and the parent must be the frame asked about.
      // Deeper frames are reached one level at a time.
      if (key.first != w || e.parent != f) continue;
      // An unnamed frame can be found by index only, as an empty name matches nothing. When two
      // siblings share a name, the lower frame id wins, because the map is ordered by window and
      // then frame.
      if ((byIndex && e.index == index) || (!byIndex && !name.empty() && e.name == name)) {
        duk_push_int(duk, key.second);
        return 1;
      }
    }
    // Returning 0 gives the script undefined, which tells the model to go on with its own
    // properties of that name.
    return 0;
  }

  static duk_ret_t NativeParent(duk_context* duk) {
    Impl* p = Engine(duk)->m_p;
    auto it = p->frames.find({Long(duk, 0), Long(duk, 1)});
    // A frame that was not entered counts as a child of the window itself, so parent still leads
    // to a window object.
    duk_push_int(duk, it == p->frames.end() ? -1 : it->second.parent);
    return 1;
  }

  static duk_ret_t NativeOpener(duk_context* duk) {
    Impl* p = Engine(duk)->m_p;
    auto it = p->openers.find(Long(duk, 0));
    // Both an unknown window and one entered without an opener give undefined, which the model
    // shows to the script as null.
    if (it == p->openers.end() || it->second == 0) return 0;
    duk_push_int(duk, it->second);
    return 1;
  }

  // __registered(window, frame): {forms: [{name, elements: [{type, name}]}], images: [{name}]}.
  static duk_ret_t NativeRegistered(duk_context* duk) {
    // Builds a fresh copy on each call, so a lookup sees what is registered at that moment, and a
    // script that changes the result does not touch the tables. A page with no entry gives two
    // empty arrays, which lets the model loop without a test.
    Impl* p = Engine(duk)->m_p;
    auto it = p->pages.find({Long(duk, 0), Long(duk, 1)});
    duk_push_object(duk);
    duk_push_array(duk);
    if (it != p->pages.end()) {
      for (size_t i = 0; i < it->second.forms.size(); ++i) {
        const FormEntry& form = it->second.forms[i];
        duk_push_object(duk);
        duk_push_string(duk, ToEngine(form.name.c_str()).c_str());
        duk_put_prop_string(duk, -2, "name");
        duk_push_array(duk);
        for (size_t j = 0; j < form.elements.size(); ++j) {
          duk_push_object(duk);
          // The type decides which kind of control the model makes, and so which ids its
          // properties use; the name serves lookups such as form.city.
          duk_push_string(duk, ToEngine(form.elements[j].first.c_str()).c_str());
          duk_put_prop_string(duk, -2, "type");
          duk_push_string(duk, ToEngine(form.elements[j].second.c_str()).c_str());
          duk_put_prop_string(duk, -2, "name");
          // Takes the finished element off the stack, which leaves the array on top for the next
          // round. The loops for forms and images depend on the same balance.
          duk_put_prop_index(duk, -2, static_cast<duk_uarridx_t>(j));
        }
        duk_put_prop_string(duk, -2, "elements");
        duk_put_prop_index(duk, -2, static_cast<duk_uarridx_t>(i));
      }
    }
    duk_put_prop_string(duk, -2, "forms");
    duk_push_array(duk);
    if (it != p->pages.end()) {
      for (size_t i = 0; i < it->second.images.size(); ++i) {
        duk_push_object(duk);
        duk_push_string(duk, ToEngine(it->second.images[i].c_str()).c_str());
        duk_put_prop_string(duk, -2, "name");
        duk_put_prop_index(duk, -2, static_cast<duk_uarridx_t>(i));
      }
    }
    duk_put_prop_string(duk, -2, "images");
    return 1;
  }

  // The colon keeps pairs apart: window 1, frame 23 gives "f1:23" and window 12, frame 3 gives
  // "f12:3". Without it both would be "f123".
  static std::string Key(LONG w, LONG f) {
    std::string key = "f";
    key.append(std::to_string(w)).append(":").append(std::to_string(f));
    return key;
  }

  // The frame's own globals: a thread with a new global environment, kept in the stash.
  duk_context* FrameContext(LONG w, LONG f) {
    if (!open) return nullptr;
    duk_context* duk = heap.duk;
    const std::string key = Key(w, f);
    duk_push_global_stash(duk);
    // A missing property still pushes undefined, so one value lies above the stash in both cases
    // and has to be popped.
    if (duk_get_prop_string(duk, -1, key.c_str())) {
      duk_context* t = duk_get_context(duk, -1);
      // The thread can leave the stack because the stash still refers to it. The returned pointer
      // is good until Drop removes that reference.
      duk_pop_2(duk);
      return t;
    }
    duk_pop(duk);
    // A new global environment, not just a new thread: otherwise variables set by one frame's
    // script would show up in the others.
    duk_push_thread_new_globalenv(duk);
    duk_context* t = duk_get_context(duk, -1);
    // The stash entry is what keeps the thread from garbage collection, so it is made before
    // anything else is allocated for the frame.
    duk_put_prop_string(duk, -2, key.c_str());
    duk_pop(duk);
    duk_push_global_object(t);
    // The count fixes the number of arguments seen by the native: missing ones read as undefined
    // and extra ones are dropped. The model copies these globals into its own variables when it is
    // called, so they must all exist by then.
    duk_push_c_function(t, NativeCall, 5);
    duk_put_prop_string(t, -2, "__call");
    duk_push_c_function(t, NativeFrames, 3);
    duk_put_prop_string(t, -2, "__frames");
    duk_push_c_function(t, NativeParent, 2);
    duk_put_prop_string(t, -2, "__parent");
    duk_push_c_function(t, NativeOpener, 1);
    duk_put_prop_string(t, -2, "__opener");
    duk_push_c_function(t, NativeRegistered, 2);
    duk_put_prop_string(t, -2, "__registered");
    duk_pop(t);
    // Evaluating the model only yields a function, which stays on the stack. The call below passes
    // it the global object, the window id and the frame id, and that call installs window,
    // document and the rest.
    bool ok = duk_peval_string(t, kModel) == 0;
    if (ok) {
      duk_push_global_object(t);
      duk_push_int(t, w);
      duk_push_int(t, f);
      ok = duk_pcall(t, 3) == 0;
    }
    // One value is on top whichever step ended the work, the result or the error, so a single pop
    // is right in each case.
    duk_pop(t);
    if (!ok) {
      // Removes the half-built frame. Left in the stash, it would be returned as ready by the next
      // call.
      Drop(w, f);
      return nullptr;
    }
    return t;
  }

  // Forgets a frame's globals by removing the only reference kept here; the next run in that frame
  // starts with new ones. A key that is not present does no harm.
  void Drop(LONG w, LONG f) {
    if (!open) return;
    duk_push_global_stash(heap.duk);
    duk_del_prop_string(heap.duk, -1, Key(w, f).c_str());
    duk_pop(heap.duk);
  }

  // Reports the error on the stack top (or the limit that stopped the run) to the control.
  void Report(CJavaScript* self, duk_context* t, LONG w, LONG f, const char* source) {
    std::string message, line;
    LONG lineNo = 0;
    // The limits are tested first because, when one of them ended the run, the value on the stack
    // is not an error of the page's own.
    if (heap.timedOut) {
      message = "script stopped: it ran longer than the time limit";
    } else if (heap.exhausted) {
      message = "script stopped: it used more memory than the limit";
    } else {
      // Works on a copy, because duk_safe_to_string replaces the value by its text, and the
      // original object is still needed for its lineNumber.
      duk_dup(t, -1);
      message = FromEngine(duk_safe_to_string(t, -1));
      duk_pop(t);
      // A script can throw anything. After throw 'x' there is no object to ask, lineNo stays 0 and
      // the source line is sent empty.
      if (duk_is_object(t, -1)) {
        if (duk_get_prop_string(t, -1, "lineNumber")) lineNo = Long(t, -1);
        duk_pop(t);
      }
    }
    if (lineNo > 0 && source) {
      const char* s = source;
      // Moves s to the first character of the wanted line. With "a\nb" and lineNo 2, the newline
      // raises n to 2, s steps past it and stops at b. If the text has fewer lines, s ends at the
      // terminator and the line is empty.
      for (LONG n = 1; n < lineNo && *s; ++s)
        if (*s == '\n') ++n;
      const char* e = s;
      while (*e && *e != '\n' && *e != '\r') ++e;
      line.assign(s, e);
    }
    CArgList in, out;
    in.Add("strURL", "");
    in.Add("strLineNo", std::to_string(lineNo).c_str());
    in.Add("strMessage", message.c_str());
    in.Add("strLine", line.c_str());
    in.Add("strPt", "");
    // The report goes out as kind 1, id 2, through the same path as the model's own calls. The
    // answer is not used.
    self->Call(w, f, 1, 2, &in, &out);
  }

  // Runs text in the frame: as a program (wrap 0) or as a handler body (wrap 1). The value is
  // left in *value when asked for; false when it failed.
  bool Run(CJavaScript* self, LONG w, LONG f, const char* text, int wrap, std::string* value, bool* falseResult) {
    duk_context* t = FrameContext(w, f);
    // No context means that the engine is not open or the model could not be set up. Nothing is
    // reported then, as there is no error value to read.
    if (!t || !text) return false;
    std::string source = ToEngine(text);
    if (wrap) {
      std::string body;
      // The parentheses make the text evaluate to a function, in which a handler's return is
      // legal. The newline before the closing brace matters: a handler ending in a // comment
      // would otherwise swallow it.
      body.append("(function (event) {\n").append(source).append("\n})");
      source.swap(body);
    }
    // Armed after FrameContext, so building the model is not charged to the script. Compiling and
    // running the text share one deadline.
    scriptkit::Arm(&heap);
    bool ok = duk_peval_lstring(t, source.data(), source.size()) == 0;
    if (ok && wrap) {
      // Puts the frame's window on the stack as the value of this and removes the global object
      // from between it and the function, the layout duk_pcall_method needs. No argument is
      // passed, so event is undefined in the handler.
      duk_push_global_object(t);
      duk_get_prop_string(t, -1, "window");
      duk_remove(t, -2);
      ok = duk_pcall_method(t, 0) == 0;
    }
    scriptkit::Disarm(&heap);
    if (!ok) {
      Report(self, t, w, f, text);
      duk_pop(t);
      // Cleared only after Report has read them. If they stayed set, the next ordinary error would
      // be reported as a limit.
      heap.timedOut = heap.exhausted = false;
      return false;
    }
    // Only the truth value false counts; a result of 0, an empty string or undefined does not.
    if (falseResult) *falseResult = duk_is_boolean(t, -1) && !duk_get_boolean(t, -1);
    if (value) {
      // Undefined and null give an empty text instead of the words "undefined" and "null". The
      // value must be read before the pop below.
      if (duk_is_undefined(t, -1) || duk_is_null(t, -1)) value->clear();
      else *value = FromEngine(duk_safe_to_string(t, -1));
    }
    duk_pop(t);
    return true;
  }

  // Gives 1 to go on and 0 to cancel: "return false" gives 0, while "return 0" or no return at all
  // gives 1.
  BOOL RunHandler(CJavaScript* self, LONG w, LONG f, const char* text) {
    bool cancelled = false;
    if (!Run(self, w, f, text, 1, nullptr, &cancelled)) return 1;  // a failed handler does not cancel
    return cancelled ? 0 : 1;
  }
};

// Sets limits and owner but creates no Duktape heap; that waits for Open. The owner has to be in
// place before any script runs, since each native function finds the engine through it.
CJavaScript::CJavaScript(void* context, PageScriptCallback callback) : m_p(new Impl) {
  m_p->context = context;
  m_p->callback = callback;
  m_p->heap.timeLimitMs = kPageTimeMs;
  m_p->heap.memoryLimit = kPageMemory;
  m_p->heap.owner = this;
}

CJavaScript::~CJavaScript() {
  // Closing comes first because the Duktape heap uses the Heap struct inside Impl.
  Close();
  delete m_p;
}

void CJavaScript::SetLimits(long timeMs, size_t memoryBytes) {
  // Zero or a negative time brings back the page default, so there is no value that means
  // unlimited.
  m_p->heap.timeLimitMs = timeMs > 0 ? timeMs : kPageTimeMs;
  m_p->heap.memoryLimit = memoryBytes > 0 ? memoryBytes : kPageMemory;
}

BOOL CJavaScript::Open() {
  // A second Open keeps the running heap and its frames; creating another would lose the first.
  if (m_p->open) return TRUE;
  m_p->open = scriptkit::CreateHeap(&m_p->heap);
  return m_p->open ? TRUE : FALSE;
}

void CJavaScript::Close() {
  if (!m_p->open) return;
  scriptkit::DestroyHeap(&m_p->heap);
  m_p->open = false;
  // The tables go with the heap, so after a new Open the host has to enter windows, frames and
  // forms again. Limits and callback stay.
  m_p->frames.clear();
  m_p->openers.clear();
  m_p->pages.clear();
}

// Forgets a page, both its globals and what it registered, so that the next one in the same place
// starts empty. The window's opener is kept.
void CJavaScript::Clean(LONG windowId, LONG frameId) {
  m_p->Drop(windowId, frameId);
  m_p->frames.erase({windowId, frameId});
  m_p->pages.erase({windowId, frameId});
  // A negative frame id means the whole window, so the frames entered for it go too.
  if (frameId < 0) {
    for (auto it = m_p->frames.begin(); it != m_p->frames.end();) {
      if (it->first.first == windowId) {
        // Uses the entry's key before it is erased. The erase returns the next position, as the
        // old iterator is no longer valid.
        m_p->Drop(windowId, it->first.second);
        m_p->pages.erase(it->first);
        it = m_p->frames.erase(it);
      } else {
        ++it;
      }
    }
  }
}

LONG CJavaScript::Call(LONG windowId, LONG frameId, LONG kind, LONG id, CArgList* input, CArgList* output) {
  if (!m_p->callback) return 0;
  // The control's answer may open a dialog: its time is not the script's.
  scriptkit::Heap& h = m_p->heap;
  // Remembered because calls also come with no run under way: Report calls after Disarm, and the
  // deadline must not be armed then.
  const bool armed = h.armed;
  timespec before{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  h.armed = false;
  LONG r = m_p->callback(m_p->context, windowId, frameId, kind, id, input, output);
  if (armed) {
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    // Moves the deadline by the time the callback took. With a deadline of 10.9 s and a call from
    // 3.1 s to 3.4 s, the nanoseconds reach 1200000000, so one second is carried and the deadline
    // becomes 11.2 s.
    h.deadline.tv_sec += after.tv_sec - before.tv_sec;
    h.deadline.tv_nsec += after.tv_nsec - before.tv_nsec;
    if (h.deadline.tv_nsec >= 1000000000L) {
      h.deadline.tv_sec += 1;
      h.deadline.tv_nsec -= 1000000000L;
    } else if (h.deadline.tv_nsec < 0) {
      // The borrow: a deadline of 10.1 s and a call from 3.8 s to 5.2 s give 12 s and -500000000
      // ns, which becomes 11.5 s. One step is enough, as both parts differ by less than a second.
      h.deadline.tv_sec -= 1;
      h.deadline.tv_nsec += 1000000000L;
    }
    h.armed = true;
  }
  return r;
}

// emplace leaves an existing entry alone, so an opener entered before its window is not reset to
// 0. EntryOpener does overwrite.
void CJavaScript::EntryWindow(LONG windowId, LONG) { m_p->openers.emplace(windowId, 0); }
void CJavaScript::EntryOpener(LONG windowId, LONG openerId) { m_p->openers[windowId] = openerId; }
void CJavaScript::EntryFrame(LONG windowId, LONG frameId, LONG index, const char* name, LONG parentId) {
  // Entering the same frame again replaces its place and name.
  m_p->frames[{windowId, frameId}] = FrameEntry{index, name ? name : "", parentId};
}
// Indices from a page are kept only within a sane range: a page cannot make the engine grow
// without end by naming a huge index.
constexpr LONG kMaxIndex = 4096;

void CJavaScript::EntryForm(LONG windowId, LONG frameId, LONG formIndex, const char* name) {
  if (formIndex < 0 || formIndex >= kMaxIndex) return;
  auto& forms = m_p->pages[{windowId, frameId}].forms;
  // Grows the list up to the index, so forms may come in any order: index 2 on an empty list makes
  // three entries, the first two unnamed and without elements.
  if (forms.size() <= static_cast<size_t>(formIndex)) forms.resize(static_cast<size_t>(formIndex) + 1);
  // Only the name is set, so elements entered before their form are kept.
  forms[static_cast<size_t>(formIndex)].name = name ? name : "";
}

void CJavaScript::EntryElement(LONG windowId, LONG frameId, LONG formIndex, LONG elementIndex, const char* type,
                               const char* name, LONG) {
  if (formIndex < 0 || formIndex >= kMaxIndex || elementIndex < 0 || elementIndex >= kMaxIndex) return;
  auto& forms = m_p->pages[{windowId, frameId}].forms;
  // An element may arrive before its form; the form is then made here without a name.
  if (forms.size() <= static_cast<size_t>(formIndex)) forms.resize(static_cast<size_t>(formIndex) + 1);
  auto& elements = forms[static_cast<size_t>(formIndex)].elements;
  if (elements.size() <= static_cast<size_t>(elementIndex)) elements.resize(static_cast<size_t>(elementIndex) + 1);
  elements[static_cast<size_t>(elementIndex)] = {type ? type : "", name ? name : ""};
}

void CJavaScript::EntryImage(LONG windowId, LONG frameId, LONG index, const char* name, LONG) {
  // The largest index kept is 4095; others are ignored without notice to the caller.
  if (index < 0 || index >= kMaxIndex) return;
  auto& images = m_p->pages[{windowId, frameId}].images;
  if (images.size() <= static_cast<size_t>(index)) images.resize(static_cast<size_t>(index) + 1);
  images[static_cast<size_t>(index)] = name ? name : "";
}

// Options, links, embeds, plug-ins and MIME types are asked of the control by index.
void CJavaScript::EntryOption(LONG, LONG, LONG, LONG, LONG, const char*) {}
void CJavaScript::EntryLinkArea(LONG, LONG, LONG, const char*) {}
void CJavaScript::EntryEmbed(LONG, LONG, LONG, const char*) {}
void CJavaScript::EntryPlugin(LONG, LONG, LONG, const char*, const char*, const char*, const char*) {}
void CJavaScript::EntryMimeType(LONG, LONG, LONG, const char*, const char*, const char*) {}

// Runs text as a program in the frame's globals, so its variables and functions remain for later
// scripts and handlers. The value is dropped.
BOOL CJavaScript::RunScript(LONG windowId, LONG frameId, const char* text) {
  return m_p->Run(this, windowId, frameId, text, 0, nullptr, nullptr) ? TRUE : FALSE;
}

// Evaluates text and returns its last value as Shift-JIS text. A failure, undefined, null and an
// empty string all give FALSE and leave *result alone; a value of 0 gives "0" and TRUE.
BOOL CJavaScript::RunWatch(LONG windowId, LONG frameId, const char* text, std::string* result, int) {
  std::string value;
  if (!m_p->Run(this, windowId, frameId, text, 0, &value, nullptr) || value.empty()) return FALSE;
  if (result) *result = value;
  return TRUE;
}

// Like the other event entries, returns 0 when the handler cancelled the event and 1 otherwise,
// also when it failed.
BOOL CJavaScript::RunScriptOnWindowEvent(LONG, LONG windowId, LONG frameId, const char* text) {
  return m_p->RunHandler(this, windowId, frameId, text);
}
BOOL CJavaScript::RunScriptOnFrameEvent(LONG, LONG windowId, LONG frameId, const char* text) {
  return m_p->RunHandler(this, windowId, frameId, text);
}
// The form index takes no part in the run: this is the frame's window in the handler, whichever
// form the event belongs to. The same holds for links, images and elements.
BOOL CJavaScript::RunScriptOnFormEvent(LONG, LONG windowId, LONG frameId, LONG, const char* text) {
  return m_p->RunHandler(this, windowId, frameId, text);
}
BOOL CJavaScript::RunScriptOnLinkAreaEvent(LONG, LONG windowId, LONG frameId, LONG, const char* text) {
  return m_p->RunHandler(this, windowId, frameId, text);
}
BOOL CJavaScript::RunScriptOnImageEvent(LONG, LONG windowId, LONG frameId, LONG, const char* text) {
  return m_p->RunHandler(this, windowId, frameId, text);
}
BOOL CJavaScript::RunScriptOnElementEvent(LONG, LONG windowId, LONG frameId, LONG, LONG, const char* text, LONG) {
  return m_p->RunHandler(this, windowId, frameId, text);
}
