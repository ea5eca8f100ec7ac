// a shared program header
