;v sub
