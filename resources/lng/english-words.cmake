# Writes the readable source of the English lexicon from a word list, one word a line:
# words of ASCII letters only (the scanners split at apostrophes), folded to lower case
# (the English scanners fold before look-up), each once, as the category of letter words.
#   cmake -DWORDS=FILE -DOUT=FILE -P english-words.cmake
file(STRINGS "${WORDS}" words ENCODING UTF-8 REGEX "^[A-Za-z]+$")
string(TOLOWER "${words}" words)
list(REMOVE_DUPLICATES words)
list(SORT words)
list(LENGTH words count)
if(count EQUAL 0)
  message(FATAL_ERROR "no words in ${WORDS}")
endif()
list(TRANSFORM words APPEND "\tWORD503")
list(JOIN words "\n" text)
file(WRITE "${OUT}.tmp" "# Generated from ${WORDS}: ${count} words.\n${text}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
