datapath=x
DataPath = y
