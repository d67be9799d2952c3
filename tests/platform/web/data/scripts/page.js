order.push("file " + document.title);
