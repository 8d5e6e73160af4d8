#cls 1
