// The analyser over real Japanese text: the manpages-ja pages, with MeCab as the peer whose
// word boundaries ours are compared with.
#include <cstdio>
#include <set>

#include "helpers.h"
#include "morph/jacorpus.h"

using namespace morphtest;

TEST(MorphManPages, AnalysesEveryLineAndAgreesWithMecab) {
  const std::string dic = SystemDictionary();
  if (dic.empty()) GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  // A sample of the pages keeps the run short under the sanitizers.
  const morph::corpus::Corpus corpus = morph::corpus::LoadManPages(120);
  if (corpus.lines.empty()) GTEST_SKIP() << "manpages-ja is not installed";
  CloseAll closer;
  ASSERT_EQ(Morph_OpenDictionary(dic.c_str(), 3), 0);

  std::vector<std::vector<std::string>> ours(corpus.lines.size());
  std::set<int> errors;
  size_t failed = 0;
  for (size_t i = 0; i < corpus.lines.size(); ++i) {
    int error = 0;
    if (!morph::corpus::AnalyserWords(corpus.lines[i], &ours[i], &error)) {
      errors.insert(error);
      ++failed;
    }
  }
  // Only the codes the analysis gives for bad text; no line is lost to an overflow.
  for (int e : errors) EXPECT_TRUE(e == MORPH_ERROR_INVALID_CHAR) << "error " << e;
  EXPECT_LT(failed, corpus.lines.size() / 100 + 1);

  const auto theirs = morph::corpus::MecabWords(corpus.lines);
  if (theirs.empty()) GTEST_SKIP() << "mecab is not installed";
  morph::corpus::Agreement agreement;
  for (size_t i = 0; i < corpus.lines.size(); ++i)
    if (!ours[i].empty()) morph::corpus::AddAgreement(ours[i], theirs[i], &agreement);
  std::printf("man pages: %zu pages, %zu lines, %zu bytes; boundaries agreeing with MeCab: precision %.3f, "
              "recall %.3f, F1 %.3f\n",
              corpus.pages, corpus.lines.size(), corpus.bytes, agreement.precision(), agreement.recall(),
              agreement.f1());
  // A sanity floor, not a target: a broken dictionary or lattice falls far below it.
  EXPECT_GT(agreement.f1(), 0.6);
}

// The analysis of every page is what it was when the digest was taken: a change meant to make
// the analyser faster leaves every morpheme, its code and its attributes as they were. The
// digest belongs to one edition of manpages-ja, known by its size (the
// digest `morph_bench --digest` prints over the same pages).
TEST(MorphManPages, OutputMatchesTheRecordedDigest) {
  const std::string dic = SystemDictionary();
  if (dic.empty()) GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  const morph::corpus::Corpus corpus = morph::corpus::LoadManPages(0);
  if (corpus.lines.empty()) GTEST_SKIP() << "manpages-ja is not installed";
  CloseAll closer;
  ASSERT_EQ(Morph_OpenDictionary(dic.c_str(), 3), 0);
  const morph::corpus::Digest d = morph::corpus::MorphemeDigest(corpus.lines);
  std::printf("man pages: %zu lines, %zu bytes, %zu morphemes, digest %016llx\n", corpus.lines.size(),
              corpus.bytes, d.morphemes, static_cast<unsigned long long>(d.value));
  constexpr size_t kLines = 120915, kBytes = 6294694;
  if (corpus.lines.size() != kLines || corpus.bytes != kBytes)
    GTEST_SKIP() << "another edition of manpages-ja: the digest was taken of " << kLines << " lines";
  // Taken when a Latin run became one word (it was a morpheme a letter, 2,240,496 morphemes,
  // fb9d567c71eadba5) and loan words were no longer cut into a word and a rest.
  EXPECT_EQ(d.morphemes, 1866890u);
  EXPECT_EQ(d.value, 0xa378c7e6efe7a400ull);
}
