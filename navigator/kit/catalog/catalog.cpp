// The suite's message catalog: a library that holds only its resource table.
