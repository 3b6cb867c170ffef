# Preferences of one Japanese information box, written by the manager from this template.
# The scheduler fills in the language settings before every build.
DataPath	= ""
Language	= ja
Lexicons	= ja
JMorphDic	= korimo
TempDir	= .
