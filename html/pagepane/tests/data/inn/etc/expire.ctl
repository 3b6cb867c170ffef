*:A:1:10:never
