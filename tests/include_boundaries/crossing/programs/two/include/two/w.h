// another program header
