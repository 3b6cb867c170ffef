# Preferences of one English information box, written by the manager from this template.
# The scheduler fills in the language settings before every build.
DataPath	= ""
Language	= en
Lexicons	= en
TempDir	= .
