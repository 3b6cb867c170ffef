# Preferences of one English information box, written by the manager from this template.
# The scheduler fills in the language settings before every build.
DataPath	= ""
Language	= en
Lexicons	= en
TempDir	= .
# Each field is indexed in passages of whole sentences, so that a long page is ranked by its
# best passage (LWDBBLDE's own values; see README.md).
SubdocMin	= 8
SubdocTarget	= 12
SubdocMax	= 20
