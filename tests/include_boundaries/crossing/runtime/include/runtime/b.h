// a header of the run time
