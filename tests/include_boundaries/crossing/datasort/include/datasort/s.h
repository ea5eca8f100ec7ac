// a header of the sort
