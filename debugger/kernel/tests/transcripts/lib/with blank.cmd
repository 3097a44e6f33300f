x 5
