// The panes' name filters: what was typed into a filter field as a test of
// an item's name. Every word typed must be in the name, in any case.

// A test of names, or null when nothing was typed (no filter).
export function nameMatcher(text) {
  const words = String(text).trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return null;
  return (name) => {
    const lower = String(name).toLowerCase();
    return words.every((word) => lower.includes(word));
  };
}
