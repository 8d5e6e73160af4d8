;ahoj
