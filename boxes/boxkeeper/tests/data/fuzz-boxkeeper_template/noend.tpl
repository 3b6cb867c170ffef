  DataPathX = 1
	DataPath