# x
DataPath	= ""
Language	= ja
