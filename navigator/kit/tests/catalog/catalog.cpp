// A message catalog for the kit's tests: a library that holds only its resource table.
