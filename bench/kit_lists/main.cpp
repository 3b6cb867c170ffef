// Prints, for 10k and 50k items, adds per second to the kit's list box view sorted (a linear
// walk per add, so n adds are quadratic) and unsorted, beside GtkListStore kept sorted by its
// sortable interface and appended to; then type-ahead look-ups per second over 100k items
// (the view's prefix search, case and width folded) beside a case-blind prefix walk over a
// GtkListStore, as a tree view's interactive search walks it. Each figure is the best of three
// rounds (one for the kit's quadratic 50k sorted adds); the ratios are the kit's figure over the peer's.
#include <gtk/gtk.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qvkit/qvlistbox.h"

namespace {

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Eight lower-case letters per item from a fixed generator, so every run sorts the same words.
std::vector<std::string> Words(int n) {
  std::vector<std::string> out;
  uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    std::string w;
    for (int k = 0; k < 8; ++k) {
      s = s * 1103515245u + 12345u;
      w += static_cast<char>('a' + (s >> 16) % 26);
    }
    out.push_back(w);
  }
  return out;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <class F>
double BestRate(int n, F&& run, int rounds = 3) {
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const double a = Seconds();
    run();
    const double s = Seconds() - a;
    if (s > 0 && n / s > best) best = n / s;
  }
  return best;
}

double KitAdds(const std::vector<std::string>& words, bool sorted) {
  return BestRate(static_cast<int>(words.size()), [&] {
    CQvListBoxOwner owner;
    CQvListBoxView view(nullptr, &owner);
    view.SetSortMode(sorted ? 1 : 0);
    for (const auto& w : words) {
      auto* item = new CQvListBoxItem(Wide(w).c_str());
      sorted ? view.AddSorted(item) : view.Append(item);
    }
  }, sorted && words.size() > 10000 ? 1 : 3);
}

double GtkAdds(const std::vector<std::string>& words, bool sorted) {
  return BestRate(static_cast<int>(words.size()), [&] {
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    if (sorted) gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0, GTK_SORT_ASCENDING);
    for (const auto& w : words) gtk_list_store_insert_with_values(store, nullptr, -1, 0, w.c_str(), -1);
    g_object_unref(store);
  });
}

}  // namespace

int main() {
  std::printf("%-28s %14s %14s %8s\n", "measure", "kit /s", "GtkListStore /s", "ratio");
  std::fflush(stdout);
  for (int n : {10000, 50000}) {
    const auto words = Words(n);
    for (bool sorted : {false, true}) {
      const double kit = KitAdds(words, sorted), gtk = GtkAdds(words, sorted);
      std::printf("%-28s %14.0f %14.0f %8.3f\n", (std::to_string(n / 1000) + "k adds " + (sorted ? "sorted" : "unsorted")).c_str(),
                  kit, gtk, kit / gtk);
      std::fflush(stdout);
    }
  }
  // Type-ahead: three-letter prefixes of words taken from the end of the list, so each search
  // walks most of it.
  const int n = 100000, lookups = 200;
  const auto words = Words(n);
  std::vector<std::string> prefixes;
  for (int i = 0; i < lookups; ++i) prefixes.push_back(words[n - 1 - i * 37].substr(0, 3));
  CQvListBoxOwner owner;
  CQvListBoxView view(nullptr, &owner);
  for (const auto& w : words) view.Append(new CQvListBoxItem(Wide(w).c_str()));
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  for (const auto& w : words) gtk_list_store_insert_with_values(store, nullptr, -1, 0, w.c_str(), -1);
  volatile int found = 0;
  const double kit = BestRate(lookups, [&] {
    for (const auto& p : prefixes) {
      std::u16string upper = Wide(p);
      for (auto& c : upper) c = static_cast<char16_t>(c - 32);
      found = found + (view.FindPrefix(upper.c_str(), view.ItemAt(0), false, false) != nullptr);
    }
  });
  const double gtk = BestRate(lookups, [&] {
    for (const auto& p : prefixes) {
      GtkTreeIter it;
      for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &it); ok;
           ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(store), &it)) {
        gchar* text = nullptr;
        gtk_tree_model_get(GTK_TREE_MODEL(store), &it, 0, &text, -1);
        const bool match = text && g_ascii_strncasecmp(text, p.c_str(), p.size()) == 0;
        g_free(text);
        if (match) {
          found = found + 1;
          break;
        }
      }
    }
  });
  g_object_unref(store);
  std::printf("%-28s %14.0f %14.0f %8.3f\n", "type-ahead over 100k", kit, gtk, kit / gtk);
  return 0;
}
