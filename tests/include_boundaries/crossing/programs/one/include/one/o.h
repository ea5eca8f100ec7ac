// a program header
